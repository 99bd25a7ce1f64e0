/*
 * Turns bundle files or byte buffers into loaded bundles and decodes their stored objects on
 * demand. Both load functions check the header and table first, and Open then adds the bundle to
 * the process-wide state behind B(), which also holds the decoders and the origin of decoded
 * objects. Asset lookups filter entries with Fits, decode through LoadEntry and narrow the result
 * with Select. Decoders call back into ResolveReference, so one load can recurse into further
 * entries and bundles. Bundles refer to their objects by handles, so a destroyed object reads as
 * null and is decoded again when next asked for.
 */
#include "platform/engine/assets/bundle.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <map>
#include <system_error>
#include <filesystem>

#include "platform/engine/assets/asset.h"
#include "platform/engine/assets/byte_io.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/objects/engine_internal.h"
#include "platform/engine/services/log.h"
#include "platform/engine/assets/object_tree.h"
#include "platform/engine/assets/resources.h"
#include "platform/engine/assets/scene_asset.h"
#include "platform/engine/objects/scene_object.h"

namespace vanta::engine {

namespace internal {
void RegisterBuiltinDecoders();
}

namespace {

// The map key is a bare address, which a later object may reuse; the handle tells whether the
// entry still belongs to the object at that address.
struct OriginEntry {
    ObjRef<Object> ref;
    AssetOrigin origin;
};

struct BundleState {
    std::vector<std::unique_ptr<AssetBundle>> bundles;
    std::unordered_map<const Object*, OriginEntry> origins;
    // Size of origins at which RecordOrigin next sweeps out entries of destroyed objects.
    std::size_t pruneAt = 1024;
    struct Codec {
        // The type the decoder produces, which lets Fits judge an entry without decoding it.
        const ObjectType* type;
        AssetBundle::Decoder decode;
    };
    std::map<std::string, Codec, std::less<>> decoders;
    bool builtins = false;
};

// Created on first use and never freed, so it stays usable while other static objects are being
// destroyed at exit.
BundleState& B() {
    static BundleState* s = new BundleState;
    return *s;
}

void EnsureDecoders() {
    BundleState& s = B();
    if (s.builtins) return;
    // Set before registering, because RegisterDecoder calls EnsureDecoders itself and would
    // otherwise recurse without end.
    s.builtins = true;
    internal::RegisterBuiltinDecoders();
}

void RecordOrigin(const Object* o, AssetOrigin origin) {
    BundleState& s = B();
    // Entries of destroyed objects are not removed one by one but swept when the map reaches the
    // threshold. If 700 of 1024 entries survive, the next sweep comes at 1400; if 300 survive, it
    // comes at 1024 again. Doubling keeps the sweeps rare as the number of live objects grows.
    if (s.origins.size() >= s.pruneAt) {
        for (auto it = s.origins.begin(); it != s.origins.end();)
            it = it->second.ref.get() == it->first ? std::next(it) : s.origins.erase(it);
        s.pruneAt = std::max<std::size_t>(1024, s.origins.size() * 2);
    }
    // Assignment replaces a stale entry left by a destroyed object at the same address, which a
    // plain insert would keep.
    s.origins[o] = OriginEntry{ObjRef<Object>(const_cast<Object*>(o)), std::move(origin)};
}

// An empty name means no restriction and gives Object, which every stored object satisfies.
// Component names are tried last, and null means the name is unknown.
const ObjectType* TypeByName(std::string_view name) {
    if (name.empty()) return &ObjectType::Of<Object>();
    if (const ObjectType* t = ObjectType::Find(name)) return t;
    if (const ComponentType* c = ComponentTypes::Find(name)) return &ObjectType::ForComponent(*c);
    return nullptr;
}

// File name without its last extension: "UI/Login.template" gives "Login" and "a/b.tar.gz" gives
// "b.tar". A leading dot does not count as an extension, so ".cfg" stays whole.
std::string Stem(std::string_view path) {
    auto slash = path.find_last_of('/');
    std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
    auto dot = file.find_last_of('.');
    return std::string(dot == std::string_view::npos || dot == 0 ? file : file.substr(0, dot));
}

}  // namespace

// ---- requests ----

std::vector<Object*> AssetBundleRequest::allAssets() const {
    // Objects destroyed since the load are left out, so the result can be shorter than what was
    // loaded.
    std::vector<Object*> out;
    for (auto& r : m_Assets)
        if (Object* o = r.get()) out.push_back(o);
    return out;
}

void AssetBundleRequest::Step() {
    // The counter starts at 1, so the first step already does the work, and all of it happens
    // within that step.
    if (--m_FramesLeft > 0) return;
    // A bundle unloaded before this step leaves the handle null; the request then completes with
    // no assets instead of waiting forever.
    if (AssetBundle* b = m_Bundle.get()) {
        if (m_All) {
            for (Object* o : b->LoadAllAssets(*m_Type)) m_Assets.emplace_back(o);
        } else {
            if (Object* o = b->LoadAsset(m_Name, *m_Type)) m_Assets.emplace_back(o);
        }
    }
    Complete();
}

// ---- bundles ----

// A bundle's open file. Bodies are read from it when their objects are loaded,
// straight into the objects' own storage where the decoder copies a blob, so no
// copy of the whole file is kept. The file stays open while the bundle is loaded;
// a file replaced meanwhile (renamed over) keeps being read as it was opened.
class AssetBundle::File final : public ByteSource {
public:
    // Takes over the descriptor, which the destructor closes. Copying is deleted because two
    // copies would close it twice.
    File(int fd, std::string path) : m_Fd(fd), m_Path(std::move(path)) {}
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File() { ::close(m_Fd); }

    // Each read also takes the few bytes after it: bodies lie back to back, and
    // the next body's first read (its leading fields) is then served from them
    // without a call into the system.
    void ReadAt(std::uint64_t offset, std::uint8_t* dst, std::size_t n) override {
        // Compares by subtraction so that offset + n cannot overflow. With 64 bytes held from
        // offset 100, a read of 40 at 120 is served (20 <= 24), while one of 50 goes to the file
        // (20 > 14).
        if (offset >= m_AheadAt && n <= m_AheadSize && offset - m_AheadAt <= m_AheadSize - n) {
            std::memcpy(dst, m_Ahead + (offset - m_AheadAt), n);
            return;
        }
        // The read below overwrites the buffer, so its old range is dropped first; if the read
        // throws, no later call takes the bytes for valid ones.
        m_AheadSize = 0;
        while (n) {
            // One call fills dst first and lets what follows spill into m_Ahead.
            iovec parts[2] = {{dst, n}, {m_Ahead, sizeof m_Ahead}};
            const ssize_t got = ::preadv(m_Fd, parts, 2, static_cast<off_t>(offset));
            // A signal interrupted the call before it read anything, so the same range is simply
            // asked for again.
            if (got < 0 && errno == EINTR) continue;
            if (got < 0)
                throw FormatException("Bundle file '" + m_Path + "' cannot be read: " + std::strerror(errno) + ".");
            // Zero bytes while some are still wanted means the end of the file, for instance when
            // it was shortened after it was opened.
            if (got == 0)
                throw FormatException("Bundle file '" + m_Path + "' is truncated (it ended at " +
                                      std::to_string(offset) + " bytes while being read).");
            const auto read = static_cast<std::size_t>(got);
            // The surplus belongs right behind the requested range: asking for 100 bytes and
            // getting 164 leaves 64 bytes valid from offset + 100.
            if (read >= n) {
                m_AheadAt = offset + n;
                m_AheadSize = read - n;
                return;
            }
            // A short read ended inside dst, so nothing reached m_Ahead; the loop continues with
            // the rest.
            dst += read;
            n -= read;
            offset += read;
        }
    }

private:
    int m_Fd;
    std::string m_Path;
    std::uint8_t m_Ahead[ByteReader::kFirstRead];
    // File offset of m_Ahead[0]; it means something only while m_AheadSize is not zero.
    std::uint64_t m_AheadAt = 0;
    std::size_t m_AheadSize = 0;
};

// Defined here because destroying m_Source needs the complete File class, which the header only
// declares.
AssetBundle::~AssetBundle() = default;

AssetBundle* AssetBundle::LoadFromFile(const std::string& path) {
    // The error_code overload reports a failed lookup as "not a regular file" instead of throwing.
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_regular_file(path, ec)) {
        Log::Error("Unable to open archive file: " + path);
        return nullptr;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        // Either call may have failed; only a descriptor that was really opened is closed.
        if (fd >= 0) ::close(fd);
        Log::Error("Unable to read archive file: " + path);
        return nullptr;
    }
    // From here on File owns the descriptor, so each early return below closes it.
    auto file = std::make_unique<File>(fd, path);
    const auto size = static_cast<std::uint64_t>(st.st_size);
    BundleTable table;
    try {
        std::uint8_t head[BundleTable::kHeaderSize];
        // A file shorter than the header is read as far as it goes, and ReadBundleHeader judges it
        // from the short span and the true size.
        const std::size_t headSize = static_cast<std::size_t>(std::min<std::uint64_t>(size, sizeof head));
        file->ReadAt(0, head, headSize);
        const BundleLayout layout = ReadBundleHeader(std::span<const std::uint8_t>(head, headSize), size, path);
        UninitVector<std::uint8_t> tableBytes(static_cast<std::size_t>(layout.tableSize));
        file->ReadAt(layout.tableOffset, tableBytes.data(), tableBytes.size());
        table = ReadBundleTableBytes(tableBytes, layout, path);
    } catch (const std::exception& e) {
        Log::Error(e.what());
        return nullptr;
    }
    return Open(std::move(table), std::move(file), {}, path);
}

AssetBundle* AssetBundle::LoadFromMemory(std::vector<std::uint8_t> bytes, const std::string& source) {
    BundleTable table;
    try {
        // The table is parsed before the bytes are moved into the bundle in the return below.
        table = ReadBundleTable(bytes, source);
    } catch (const std::exception& e) {
        Log::Error(e.what());
        return nullptr;
    }
    return Open(std::move(table), nullptr, std::move(bytes), source);
}

AssetBundle* AssetBundle::Open(BundleTable table, std::unique_ptr<File> file, std::vector<std::uint8_t> memory,
                               const std::string& path) {
    // The name comes from the table, not the path, so this check has to wait until the table is
    // read. Two paths holding bundles of one name still collide.
    if (GetLoaded(table.name)) {
        Log::Error("The AssetBundle '" + path + "' can't be loaded because another AssetBundle with the same files is already loaded.");
        return nullptr;
    }
    std::unique_ptr<AssetBundle> b(new AssetBundle());
    b->set_name(table.name);
    b->m_Path = path;
    b->m_Source = std::move(file);
    b->m_Memory = std::move(memory);
    b->m_Table = std::move(table);
    // One empty handle per entry, meaning not decoded yet. Both per-entry lists keep the table's
    // indices.
    b->m_Loaded.resize(b->m_Table.entries.size());
    b->m_Decoding.assign(b->m_Table.entries.size(), 0);
    // Several entries may share a name; their indices are collected in table order, which is the
    // order LoadAsset tries them in.
    for (std::size_t i = 0; i < b->m_Table.entries.size(); ++i) b->m_ByName[b->m_Table.entries[i].name].push_back(i);
    AssetBundle* p = b.get();
    B().bundles.push_back(std::move(b));
    return p;
}

std::vector<AssetBundle*> AssetBundle::GetAllLoadedAssetBundles() {
    std::vector<AssetBundle*> out;
    for (auto& b : B().bundles) out.push_back(b.get());
    return out;
}

AssetBundle* AssetBundle::GetLoaded(std::string_view name) {
    for (auto& b : B().bundles)
        if (b->name() == name) return b.get();
    return nullptr;
}

void AssetBundle::UnloadAllAssetBundles(bool unloadAllObjects) {
    // Unload removes from the list: work on a snapshot of handles.
    std::vector<ObjRef<AssetBundle>> all;
    for (auto& b : B().bundles) all.emplace_back(b.get());
    for (auto& b : all)
        if (AssetBundle* p = b.get()) p->Unload(unloadAllObjects);
}

void AssetBundle::RegisterDecoder(const ObjectType& type, Decoder decoder) {
    // The engine's decoders go in first. Registered later, they would overwrite the caller's
    // decoder for the same name.
    EnsureDecoders();
    if (!decoder) throw ArgumentNullException("decoder");
    // The type is kept by address, so it has to live as long as the registration.
    B().decoders[type.name()] = BundleState::Codec{&type, std::move(decoder)};
}

const AssetOrigin* AssetBundle::OriginOf(const Object* obj) {
    if (!obj) return nullptr;
    auto& o = B().origins;
    auto it = o.find(obj);
    // An entry can outlast its object until the next sweep, so the handle is compared too; a new
    // object at an old address then does not inherit a foreign origin.
    if (it == o.end() || it->second.ref.get() != obj) return nullptr;
    return &it->second.origin;
}

bool AssetBundle::Contains(std::string_view name) const { return m_ByName.count(std::string(name)) != 0; }

// The search through the names already collected drops duplicates without disturbing table order:
// entries "a", "b", "a" give "a", "b".
std::vector<std::string> AssetBundle::GetAllAssetNames() const {
    std::vector<std::string> out;
    for (const auto& e : m_Table.entries)
        if (e.type != "SceneAsset" && std::find(out.begin(), out.end(), e.name) == out.end()) out.push_back(e.name);
    return out;
}

std::vector<std::string> AssetBundle::GetAllScenePaths() const {
    std::vector<std::string> out;
    for (const auto& e : m_Table.entries)
        if (e.type == "SceneAsset") out.push_back(e.name);
    return out;
}

// One stored scene is enough, even when other assets are stored beside it.
bool AssetBundle::isStreamedSceneAssetBundle() const {
    return std::any_of(m_Table.entries.begin(), m_Table.entries.end(), [](auto& e) { return e.type == "SceneAsset"; });
}

bool AssetBundle::Fits(const BundleEntry& e, const ObjectType& type) const {
    EnsureDecoders();
    auto it = B().decoders.find(e.type);
    // An entry of unknown type passes only when any Object is asked for, and LoadEntry then logs
    // it. Requests for a narrower type skip it silently.
    if (it == B().decoders.end()) return &type == &ObjectType::Of<Object>();  // reported when loaded
    const ObjectType* product = it->second.type;
    if (product->IsSubtypeOf(type)) return true;
    // Components come from the root of a stored template.
    return type.componentType() && product == &ObjectType::Of<SceneObject>();
}

// Fits looks only at the declared type, so this has the final say: a template asked for a
// component type yields that component, or null when its root has none.
Object* AssetBundle::Select(Object* loaded, const ObjectType& type) const {
    if (!loaded) return nullptr;
    if (type.IsInstance(loaded)) return loaded;
    if (type.componentType())
        if (auto* so = dynamic_cast<SceneObject*>(loaded)) return so->GetComponent(*type.componentType());
    return nullptr;
}

Object* AssetBundle::LoadEntry(std::size_t index) {
    // Repeated loads give the same object while it exists. Once it is destroyed the handle reads
    // null and the body is decoded anew.
    if (Object* o = m_Loaded[index].get()) return o;
    const BundleEntry& e = m_Table.entries[index];
    const std::string what = "Bundle file '" + m_Path + "' object '" + e.name + "'";
    // If A refers to B and B back to A, loading A reaches this entry a second time while its flag
    // is set. The inner load gives null, which ends the recursion and leaves B's reference empty.
    if (m_Decoding[index]) {
        Log::Error(what + " refers to itself through its references.");
        return nullptr;
    }
    EnsureDecoders();
    auto dec = B().decoders.find(e.type);
    if (dec == B().decoders.end()) {
        Log::Error(what + " has type " + e.type + ", which this runtime cannot read.");
        return nullptr;
    }
    Decoder decoder = dec->second.decode;  // a decoder may register others meanwhile
    m_Decoding[index] = 1;
    // Clears the flag on every way out, including exceptions; a flag left set would make later
    // loads report a cycle.
    struct Done {
        std::uint8_t& flag;
        ~Done() { flag = 0; }
    } done{m_Decoding[index]};
    // Lets the code after decoding notice that the bundle was unloaded in the meantime.
    ObjRef<AssetBundle> self(this);
    Object* made = nullptr;
    try {
        // The checksum is taken while decoding (large blobs are checked as they are
        // copied out) and compared before the object is handed out; damage found
        // only then discards what was made.
        // From a file, the table's checks already placed the body inside it.
        ByteReader reader = m_Source ? ByteReader(*m_Source, m_Table.dataOffset + e.offset, e.size, what)
                                     : ByteReader(BundleBodyUnchecked(m_Memory, m_Table, e, m_Path), what);
        reader.TrackChecksum();
        DecodeContext ctx{*this, e, reader, what};
        try {
            made = decoder(ctx);
            reader.ExpectEnd();
        } catch (const std::exception&) {
            // Damage is reported as damage, whatever the decoder made of it.
            if (reader.Checksum() != e.crc) ThrowBodyChecksumMismatch(e, m_Path);
            throw;
        }
        if (reader.Checksum() != e.crc) ThrowBodyChecksumMismatch(e, m_Path);
    } catch (const std::exception& ex) {
        // Reached with an object when the body has bytes left over or its checksum differs;
        // nothing else refers to the object yet.
        if (made) Engine::DestroyImmediate(made);
        Log::Error(ex.what());
        return nullptr;
    }
    // Covers a decoder that returned nothing and an object that was destroyed before it got here.
    if (!made || !made->alive()) return nullptr;
    if (!self) {  // unloaded by something the decoder ran
        Engine::DestroyImmediate(made);
        return nullptr;
    }
    // Only assets without a name of their own are named after the entry.
    if (dynamic_cast<Asset*>(made) && made->name().empty()) made->set_name(Stem(e.name));
    m_Loaded[index] = made;
    RecordOrigin(made, AssetOrigin{name(), e.name, e.type});
    return made;
}

Object* AssetBundle::LoadAsset(std::string_view name, const ObjectType& type) {
    auto it = m_ByName.find(std::string(name));
    if (it == m_ByName.end()) return nullptr;
    // An entry that fails to decode, or lacks the wanted component, does not end the search; the
    // next entry of that name gets its turn.
    for (std::size_t i : it->second) {
        if (!Fits(m_Table.entries[i], type)) continue;
        if (Object* o = Select(LoadEntry(i), type)) return o;
    }
    return nullptr;
}

// Entries that do not decode are left out of the result, so its positions do not match the
// table's.
std::vector<Object*> AssetBundle::LoadAssetWithSubAssets(std::string_view name, const ObjectType& type) {
    std::vector<Object*> out;
    auto it = m_ByName.find(std::string(name));
    if (it == m_ByName.end()) return out;
    for (std::size_t i : it->second)
        if (Fits(m_Table.entries[i], type))
            if (Object* o = Select(LoadEntry(i), type)) out.push_back(o);
    return out;
}

std::vector<Object*> AssetBundle::LoadAllAssets(const ObjectType& type) {
    std::vector<Object*> out;
    for (std::size_t i = 0; i < m_Table.entries.size(); ++i)
        if (Fits(m_Table.entries[i], type))
            if (Object* o = Select(LoadEntry(i), type)) out.push_back(o);
    return out;
}

std::shared_ptr<AssetBundleRequest> AssetBundle::LoadAssetAsync(std::string_view name, const ObjectType& type) {
    auto req = std::make_shared<AssetBundleRequest>();
    req->m_Bundle = this;
    req->m_Name = std::string(name);
    // Keeps the address of the type, so it must outlive the request. Neither name nor type is
    // checked here; a miss shows as an empty result.
    req->m_Type = &type;
    req->StartStepping();
    return req;
}

std::shared_ptr<AssetBundleRequest> AssetBundle::LoadAllAssetsAsync(const ObjectType& type) {
    auto req = std::make_shared<AssetBundleRequest>();
    req->m_Bundle = this;
    req->m_Type = &type;
    // This flag, not an empty name, makes Step load everything of the type.
    req->m_All = true;
    req->StartStepping();
    return req;
}

SceneAsset* AssetBundle::LoadScene(std::string_view nameOrPath) {
    for (std::size_t i = 0; i < m_Table.entries.size(); ++i) {
        const BundleEntry& e = m_Table.entries[i];
        if (e.type != "SceneAsset") continue;
        // The first scene that matches either way wins, so an earlier scene with that short name
        // comes before a later one with that exact path. If it fails to decode, no other is tried.
        if (e.name == nameOrPath || SceneAsset::NameFromPath(e.name) == nameOrPath)
            return dynamic_cast<SceneAsset*>(LoadEntry(i));
    }
    return nullptr;
}

int AssetBundle::loadedObjectCount() const {
    return static_cast<int>(std::count_if(m_Loaded.begin(), m_Loaded.end(), [](auto& r) { return r.get() != nullptr; }));
}

void AssetBundle::Unload(bool unloadAllLoadedObjects) {
    // Makes a second call do nothing.
    if (!alive()) return;
    if (unloadAllLoadedObjects) {
        // Works on a copy, so whatever destruction sets off cannot change the list under the loop.
        std::vector<ObjRef<Object>> loaded = m_Loaded;
        for (auto& r : loaded) Engine::DestroyImmediate(r);
    }
    auto& list = B().bundles;
    // Looked up after the objects are destroyed, since that may have changed the list.
    auto it = std::find_if(list.begin(), list.end(), [this](auto& p) { return p.get() == this; });
    MarkDestroyed();
    if (it == list.end()) return;
    // Ownership moves out before the erase, which would otherwise delete this object while its
    // method is still running.
    std::unique_ptr<AssetBundle> owned = std::move(*it);
    list.erase(it);
    // Closes the file right away, without waiting for the buried bundle to be freed.
    owned->m_Source.reset();
    owned->m_Memory = {};
    internal::Bury(std::move(owned));
    internal::CollectGraveyard();
}

// Destroying the bundle like any other object leaves the objects decoded from it alive.
void AssetBundle::DestroyObject() { Unload(false); }

Object* AssetBundle::ResolveReference(const StoredRef& ref) {
    switch (ref.kind) {
        case StoredRef::Kind::Asset: {
            // A reference without a bundle name points into this bundle. Another bundle has to be
            // loaded beforehand; it is not loaded from here.
            AssetBundle* b = ref.bundle.empty() ? this : GetLoaded(ref.bundle);
            if (!b) {
                Log::Warning("Bundle '" + name() + "' refers to '" + ref.name + "' in bundle '" + ref.bundle +
                             "', which is not loaded.");
                return nullptr;
            }
            const ObjectType* t = TypeByName(ref.type);
            if (!t) {
                Log::Warning("Bundle '" + name() + "' refers to '" + ref.name + "' as type '" + ref.type +
                             "', which this runtime does not know.");
                return nullptr;
            }
            // Re-enters LoadEntry, often in the middle of decoding another entry; the m_Decoding
            // flags catch the cycles this can form.
            return b->LoadAsset(ref.name, *t);
        }
        case StoredRef::Kind::Resource: {
            const ObjectType* t = TypeByName(ref.type);
            if (!t) return nullptr;
            Object* o = Resources::Load(ref.name);
            // Resources are loaded by name alone, so the type is applied afterwards, with the same
            // step from template to component as in Select.
            if (o && !t->IsInstance(o)) {
                auto* so = dynamic_cast<SceneObject*>(o);
                o = so && t->componentType() ? so->GetComponent(*t->componentType()) : nullptr;
            }
            return o;
        }
        case StoredRef::Kind::Shader: return Shader::Find(ref.name);
        case StoredRef::Kind::None:
        case StoredRef::Kind::Tree: return nullptr;
    }
    return nullptr;
}

namespace internal {
// Objects already decoded survive, but with the origins cleared OriginOf gives null for them and
// ForEachStoredObject passes them by. Registered decoders stay.
void ResetBundles() {
    AssetBundle::UnloadAllAssetBundles(false);
    B().origins.clear();
    B().pruneAt = 1024;
}
}  // namespace internal

}  // namespace vanta::engine

namespace vanta::engine::internal {
void ForEachStoredObject(void (*fn)(Object*, void*), void* ctx) {
    // Collected first, because fn may load objects and so change the map being walked.
    std::vector<Object*> live;
    for (auto& [key, e] : B().origins)
        if (Object* o = e.ref.get(); o == key) live.push_back(o);
    for (Object* o : live) fn(o, ctx);
}
}  // namespace vanta::engine::internal
