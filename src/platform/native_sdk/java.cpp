/*
 * Stands in for the Java side of a device with plain C++ objects and functions looked up by name.
 * The calls and field accesses in Java take the same path: find the definition, write a
 * CallRecord, then run the function or touch the field. A missing definition leaves a record
 * marked unhandled and gives null. Values travel as JavaValue, which treats a plain number or
 * string and its box object alike. Classes and records sit in one process-wide registry that fills
 * itself with the simulated SDK on first use through R(); none of this state is locked.
 */
#include "platform/native_sdk/java.h"

#include <algorithm>

#include "platform/core/format.h"
#include "platform/engine/services/log.h"
#include "platform/native_sdk/sdk_internal.h"
#include "platform/core/test_resets.h"

namespace vanta::native_sdk {

namespace {

// Transparent comparison lets the class map be searched with a string_view. nextId is the one
// member that Reset leaves alone, so ids stay unique across resets.
struct Registry {
    std::map<std::string, JavaClassRef, std::less<>> classes;
    std::vector<CallRecord> calls;
    bool installed = false;
    int nextId = 1;
};

// Gives the registry without installing anything. Record, Reset and the JavaObject constructor use
// it because they must work while an install is running or without starting one.
Registry& RawRegistry() {
    static Registry r;
    return r;
}

// The registry with the simulated SDK's classes in place.
Registry& R() {
    Registry& r = RawRegistry();
    if (!r.installed) {
        // Set before the install, not after: a DefineClass made while installing comes back
        // through R() and would otherwise start the install again without end.
        r.installed = true;
        internal::InstallSimulatedSdk();
    }
    return r;
}

// Changed only by the JavaObject constructor and destructor. Reset does not zero it, so objects
// still held elsewhere stay counted.
int g_LiveObjects = 0;
constexpr std::size_t kMaxCallsKept = 65536;

// Goes by name alone, so an object of an unregistered class with a box name, as Box may build,
// still counts as a box.
bool IsBoxClass(std::string_view name) {
    return name == kBooleanClass || name == kShortClass || name == kIntegerClass || name == kLongClass ||
           name == kFloatClass || name == kDoubleClass || name == kStringClass;
}

std::string Quote(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                // The cast matters where char is signed: bytes from 0x80 up would be negative and
                // taken for control characters. With it, UTF-8 text passes through unchanged.
                if (static_cast<unsigned char>(c) < 0x20) {
                    static const char* hex = "0123456789abcdef";
                    out += "\\u00";
                    out += hex[(c >> 4) & 0xF];
                    out += hex[c & 0xF];
                } else {
                    out += c;
                }
        }
    }
    out += '"';
    return out;
}

// Readers pass the value they were called on, not the unboxed one. Being noreturn lets them end on
// this call without a return value.
[[noreturn]] void ThrowCast(const JavaValue& v, std::string_view target) {
    throw JavaException("java.lang.ClassCastException: " + v.Describe() + " cannot be cast to " + std::string(target));
}

std::string DescribeArgs(const JavaArgs& args) {
    std::string out = "(";
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i) out += ", ";
        out += args[i].Describe();
    }
    out += ')';
    return out;
}

void Record(CallKind kind, std::string className, std::string_view member, std::string_view signature,
            const JavaArgs& args, int objectId, bool handled, std::string text) {
    CallRecord rec;
    rec.kind = kind;
    rec.className = std::move(className);
    rec.member = std::string(member);
    rec.signature = std::string(signature);
    // Copies the values but shares the objects behind them, so a record keeps its argument objects
    // alive, and in liveCount, until it is dropped or cleared.
    rec.args = args;
    rec.objectId = objectId;
    rec.handled = handled;
    rec.text = std::move(text);
    // At 65536 records the oldest 32768 go and the push leaves 32769. Dropping half at once avoids
    // shifting the whole vector on each later call.
    auto& calls = RawRegistry().calls;
    // A long session makes many calls: keep the recent ones.
    if (calls.size() >= kMaxCallsKept) calls.erase(calls.begin(), calls.begin() + kMaxCallsKept / 2);
    calls.push_back(std::move(rec));
}

std::string MethodText(const std::string& cls, std::string_view method, std::string_view signature,
                       const JavaArgs& args) {
    std::string t = cls + "." + std::string(method);
    if (!signature.empty()) t += "[" + std::string(signature) + "]";
    return t + DescribeArgs(args);
}

}  // namespace

// Reads the flag through RawRegistry, so asking does not itself cause the install.
bool internal::RegistryInstalled() { return RawRegistry().installed; }

// ---- JavaValue ----

JavaValue::JavaValue(JavaObjectRef o) {
    // A null reference leaves the value Null instead of an Object holding nothing. className,
    // Unboxed and Describe rely on this when they follow the pointer unchecked. Don't use a
    // moved-from object value: it keeps the Object type with an empty pointer.
    if (o) m_V = std::move(o);
}

// Opens one level of boxing. The result may refer into the box object, so it lasts only while that
// object lives and keeps its value. A box with no value set comes back as itself, still of type
// Object, and the typed readers then throw.
const JavaValue& JavaValue::Unboxed() const {
    if (const auto* o = std::get_if<JavaObjectRef>(&m_V)) {
        if (IsBoxClass((*o)->className()) && !(*o)->value().IsNull()) return (*o)->value();
    }
    return *this;
}

std::string JavaValue::className() const {
    switch (type()) {
        case JavaType::Null: return {};
        case JavaType::Boolean: return std::string(kBooleanClass);
        case JavaType::Short: return std::string(kShortClass);
        case JavaType::Integer: return std::string(kIntegerClass);
        case JavaType::Long: return std::string(kLongClass);
        case JavaType::Float: return std::string(kFloatClass);
        case JavaType::Double: return std::string(kDoubleClass);
        case JavaType::String: return std::string(kStringClass);
        case JavaType::Object: return std::get<JavaObjectRef>(m_V)->className();
    }
    return {};
}

bool JavaValue::ToBoolean() const {
    const JavaValue& v = Unboxed();
    if (v.type() == JavaType::Boolean) return std::get<bool>(v.m_V);
    ThrowCast(*this, kBooleanClass);
}

// Widens but never narrows: Short(5) reads as 5, while Long(5) throws even though it would fit.
// Null throws too, unlike in ToString.
std::int32_t JavaValue::ToInt() const {
    const JavaValue& v = Unboxed();
    switch (v.type()) {
        case JavaType::Short: return std::get<std::int16_t>(v.m_V);
        case JavaType::Integer: return std::get<std::int32_t>(v.m_V);
        default: ThrowCast(*this, kIntegerClass);
    }
}

std::int64_t JavaValue::ToLong() const {
    const JavaValue& v = Unboxed();
    if (v.type() == JavaType::Long) return std::get<std::int64_t>(v.m_V);
    if (v.type() == JavaType::Short || v.type() == JavaType::Integer) return v.ToInt();
    ThrowCast(*this, kLongClass);
}

float JavaValue::ToFloat() const {
    const JavaValue& v = Unboxed();
    switch (v.type()) {
        case JavaType::Short:
        case JavaType::Integer:
        // Going through ToLong covers the three integer types with one cast. Large values round:
        // 16777217 becomes 16777216. A Double is refused, as that would narrow.
        case JavaType::Long: return static_cast<float>(v.ToLong());
        case JavaType::Float: return std::get<float>(v.m_V);
        default: ThrowCast(*this, kFloatClass);
    }
}

double JavaValue::ToDouble() const {
    const JavaValue& v = Unboxed();
    if (v.type() == JavaType::Double) return std::get<double>(v.m_V);
    if (v.type() == JavaType::Float) return std::get<float>(v.m_V);
    if (v.type() == JavaType::Short || v.type() == JavaType::Integer || v.type() == JavaType::Long)
        return static_cast<double>(v.ToLong());
    ThrowCast(*this, kDoubleClass);
}

bool JavaValue::IsString() const { return Unboxed().type() == JavaType::String; }

std::string JavaValue::ToString() const {
    // Tests the value itself, before unboxing. A java.lang.String object with no value set is not
    // Null here and ends in the cast exception.
    if (IsNull()) return {};
    const JavaValue& v = Unboxed();
    if (v.type() == JavaType::String) return std::get<std::string>(v.m_V);
    ThrowCast(*this, kStringClass);
}

JavaObjectRef JavaValue::ToObject() const {
    if (IsNull()) return nullptr;
    if (IsObject()) return std::get<JavaObjectRef>(m_V);
    // Each call on a plain value makes a fresh box with its own id. Keep the result if the same
    // object is needed twice.
    return Java::Box(*this);
}

std::string JavaValue::Describe() const {
    switch (type()) {
        case JavaType::Null: return "null";
        case JavaType::Boolean: return std::string("Boolean(") + (std::get<bool>(m_V) ? "true" : "false") + ")";
        case JavaType::Short: return "Short(" + std::to_string(std::get<std::int16_t>(m_V)) + ")";
        case JavaType::Integer: return "Integer(" + std::to_string(std::get<std::int32_t>(m_V)) + ")";
        case JavaType::Long: return "Long(" + std::to_string(std::get<std::int64_t>(m_V)) + ")";
        case JavaType::Float: return "Float(" + FormatFloat(std::get<float>(m_V)) + ")";
        case JavaType::Double: return "Double(" + FormatDouble(std::get<double>(m_V)) + ")";
        case JavaType::String: return Quote(std::get<std::string>(m_V));
        case JavaType::Object: return std::get<JavaObjectRef>(m_V)->Describe();
    }
    return "?";
}

bool operator==(const JavaValue& a, const JavaValue& b) {
    const JavaValue& x = a.Unboxed();
    const JavaValue& y = b.Unboxed();
    // The variant compares the type first, then the value: Integer(1) equals a box holding
    // Integer(1) but not Long(1). Objects that do not unbox compare by pointer, and two nulls are
    // equal.
    return x.m_V == y.m_V;
}

// ---- JavaObject ----

JavaObject::JavaObject(JavaClassRef cls) : m_Class(std::move(cls)), m_Id(RawRegistry().nextId++) { ++g_LiveObjects; }

JavaObject::~JavaObject() { --g_LiveObjects; }

int JavaObject::liveCount() noexcept { return g_LiveObjects; }

// The object shares ownership of its class, so this name and the class's methods outlive
// RemoveClass and Reset.
const std::string& JavaObject::className() const noexcept { return m_Class->name(); }

// A linear search using JavaValue equality, so Integer(1) and Long(1) are separate keys while a
// plain string and its box are one. Replacing keeps the entry's place: with a=1, b=2, putting a=3
// returns 1 and leaves a=3, b=2.
JavaValue JavaObject::Put(const JavaValue& key, JavaValue value) {
    for (auto& [k, v] : m_Entries) {
        if (k == key) {
            JavaValue old = std::move(v);
            v = std::move(value);
            return old;
        }
    }
    m_Entries.emplace_back(key, std::move(value));
    return {};
}

// A missing key and a key stored with null both give null; look through entries() to tell them
// apart.
JavaValue JavaObject::Get(const JavaValue& key) const {
    for (const auto& [k, v] : m_Entries)
        if (k == key) return v;
    return {};
}

JavaValue JavaObject::GetField(std::string_view name) const {
    auto it = m_Fields.find(name);
    return it == m_Fields.end() ? JavaValue() : it->second;
}

void JavaObject::SetField(std::string_view name, JavaValue value) {
    auto it = m_Fields.find(name);
    if (it == m_Fields.end())
        m_Fields.emplace(std::string(name), std::move(value));
    else
        it->second = std::move(value);
}

std::string JavaObject::Describe() const {
    // A box prints like its plain value, so call texts read the same whichever form the caller
    // passed. An empty box has only its class name to show.
    if (IsBoxClass(className())) return m_Value.IsNull() ? className() : m_Value.Describe();
    if (className() == kHashMapClass) {
        std::string out = className() + "{";
        for (std::size_t i = 0; i < m_Entries.size(); ++i) {
            if (i) out += ", ";
            out += m_Entries[i].first.Describe() + "=" + m_Entries[i].second.Describe();
        }
        return out + "}";
    }
    return className();
}

// ---- JavaClass ----

JavaClass& JavaClass::DefineStatic(std::string name, StaticFn fn) {
    m_Statics.insert_or_assign(std::move(name), std::move(fn));
    return *this;
}

JavaClass& JavaClass::DefineMethod(std::string name, MethodFn fn) {
    m_Methods.insert_or_assign(std::move(name), std::move(fn));
    return *this;
}

JavaClass& JavaClass::DefineConstructor(ConstructorFn fn) {
    m_Ctor = std::move(fn);
    return *this;
}

JavaClass& JavaClass::DefineStaticField(std::string name, JavaValue value) {
    m_StaticFields.insert_or_assign(std::move(name), std::move(value));
    return *this;
}

// The pointer leads into the map. Defining other names leaves it valid, but redefining this name
// overwrites the function behind it, which is why CallStatic copies before running.
const JavaClass::StaticFn* JavaClass::FindStatic(std::string_view name) const {
    auto it = m_Statics.find(name);
    return it == m_Statics.end() ? nullptr : &it->second;
}

const JavaClass::MethodFn* JavaClass::FindMethod(std::string_view name) const {
    auto it = m_Methods.find(name);
    return it == m_Methods.end() ? nullptr : &it->second;
}

// Needed beside GetStaticField, which returns null both for an undeclared field and for one
// declared as null.
bool JavaClass::HasStaticField(std::string_view name) const { return m_StaticFields.find(name) != m_StaticFields.end(); }

JavaValue JavaClass::GetStaticField(std::string_view name) const {
    auto it = m_StaticFields.find(name);
    return it == m_StaticFields.end() ? JavaValue() : it->second;
}

// Writing to an unknown name declares it, so later reads count as known.
void JavaClass::SetStaticField(std::string_view name, JavaValue value) {
    auto it = m_StaticFields.find(name);
    if (it == m_StaticFields.end())
        m_StaticFields.emplace(std::string(name), std::move(value));
    else
        it->second = std::move(value);
}

// ---- Java ----

JavaClass& Java::DefineClass(std::string_view name) {
    // Installs before looking up, so a name the simulated SDK has defined returns that class with
    // its methods in place, ready to extend.
    Registry& r = R();
    auto it = r.classes.find(name);
    if (it == r.classes.end()) it = r.classes.emplace(std::string(name), std::make_shared<JavaClass>(std::string(name))).first;
    return *it->second;
}

// Removes only the name. References and objects already held keep working, and a removed SDK class
// stays away until Reset, because the installed flag is still set.
bool Java::RemoveClass(std::string_view name) {
    Registry& r = R();
    auto it = r.classes.find(name);
    if (it == r.classes.end()) return false;
    r.classes.erase(it);
    return true;
}

JavaClassRef Java::FindClass(std::string_view name) {
    Registry& r = R();
    auto it = r.classes.find(name);
    return it == r.classes.end() ? nullptr : it->second;
}

// Uses new because the JavaObject constructor is private and open to Java as a friend;
// std::make_shared could not reach it.
JavaObjectRef Java::Create(const JavaClassRef& cls) { return cls ? JavaObjectRef(new JavaObject(cls)) : nullptr; }

JavaObjectRef Java::New(std::string_view className, const JavaArgs& args) {
    JavaClassRef cls = FindClass(className);
    std::string text = "new " + std::string(className) + DescribeArgs(args);
    // Recorded before the object exists, hence id 0, and before the constructor runs, so calls
    // made inside it come later in the record.
    Record(CallKind::New, std::string(className), {}, {}, args, 0, cls != nullptr, std::move(text));
    if (!cls) {
        engine::Log::Info("native: unknown class \"" + std::string(className) + "\"; new ignored");
        return nullptr;
    }
    JavaObjectRef obj = Create(cls);
    if (const auto* ctor = cls->constructor()) (*ctor)(*obj, args);
    return obj;
}

JavaValue Java::CallStatic(const JavaClassRef& cls, std::string_view method, const JavaArgs& args,
                           std::string_view signature) {
    if (!cls) return {};
    // Called for its effect only: a class reference kept across a Reset can get here before
    // anything has reinstalled the SDK's classes.
    R();
    const JavaClass::StaticFn* fn = cls->FindStatic(method);
    // Written before the method runs, so an outer call precedes the calls it makes, and a method
    // that throws has still left its record.
    Record(CallKind::Static, cls->name(), method, signature, args, 0, fn != nullptr,
           "static " + MethodText(cls->name(), method, signature, args));
    if (!fn) {
        engine::Log::Info("native: " + cls->name() + " has no static method \"" + std::string(method) +
                          "\"; call ignored");
        return {};
    }
    JavaClass::StaticFn call = *fn;  // the method may redefine itself
    return call(args);
}

JavaValue Java::CallStatic(std::string_view className, std::string_view method, const JavaArgs& args,
                           std::string_view signature) {
    JavaClassRef cls = FindClass(className);
    if (!cls) {
        Record(CallKind::Static, std::string(className), method, signature, args, 0, false,
               "static " + MethodText(std::string(className), method, signature, args));
        engine::Log::Info("native: unknown class \"" + std::string(className) + "\"; static call \"" +
                          std::string(method) + "\" ignored");
        return {};
    }
    // The other overload writes the record for a class that was found; recording here as well
    // would count the call twice.
    return CallStatic(cls, method, args, signature);
}

JavaValue Java::Call(const JavaObjectRef& obj, std::string_view method, const JavaArgs& args,
                     std::string_view signature) {
    if (!obj) return {};
    R();
    const JavaClass::MethodFn* fn = obj->javaClass()->FindMethod(method);
    Record(CallKind::Instance, obj->className(), method, signature, args, obj->id(), fn != nullptr,
           MethodText(obj->className(), method, signature, args));
    if (!fn) {
        engine::Log::Info("native: " + obj->className() + " has no method \"" + std::string(method) +
                          "\"; call ignored");
        return {};
    }
    // Both copies must come before the call. fn points into the class's map, and obj is the
    // caller's own reference, which the method might clear, for example by overwriting the field
    // that holds it.
    JavaClass::MethodFn call = *fn;
    JavaObjectRef keep = obj;  // alive for the whole call
    return call(*keep, args);
}

JavaValue Java::GetStatic(const JavaClassRef& cls, std::string_view field) {
    if (!cls) return {};
    R();
    // Checked separately so that a declared field holding null is recorded as handled and logs
    // nothing.
    bool known = cls->HasStaticField(field);
    Record(CallKind::GetStatic, cls->name(), field, {}, {}, 0, known,
           "get static " + cls->name() + "." + std::string(field));
    if (!known)
        engine::Log::Info("native: " + cls->name() + " has no static field \"" + std::string(field) + "\"; read null");
    return cls->GetStaticField(field);
}

void Java::SetStatic(const JavaClassRef& cls, std::string_view field, JavaValue value) {
    if (!cls) return;
    R();
    // The record takes a copy and the text is built here, since the value is moved away below.
    // Handled is true even for a new name, because the write declares it.
    Record(CallKind::SetStatic, cls->name(), field, {}, {value}, 0, true,
           "set static " + cls->name() + "." + std::string(field) + " = " + value.Describe());
    cls->SetStaticField(field, std::move(value));
}

JavaValue Java::Get(const JavaObjectRef& obj, std::string_view field) {
    if (!obj) return {};
    R();
    // Instance fields have no declarations to check against, so a read counts as handled even when
    // it yields null.
    Record(CallKind::GetField, obj->className(), field, {}, {}, obj->id(), true,
           "get " + obj->className() + "." + std::string(field));
    return obj->GetField(field);
}

void Java::Set(const JavaObjectRef& obj, std::string_view field, JavaValue value) {
    if (!obj) return;
    R();
    Record(CallKind::SetField, obj->className(), field, {}, {value}, obj->id(), true,
           "set " + obj->className() + "." + std::string(field) + " = " + value.Describe());
    obj->SetField(field, std::move(value));
}

JavaObjectRef Java::Box(const JavaValue& v) {
    if (v.IsNull()) return nullptr;
    // No endless recursion with ToObject: it calls Box only for plain values, and Box calls it
    // only for objects.
    if (v.IsObject()) return v.ToObject();
    JavaClassRef cls = FindClass(v.className());
    if (!cls) cls = std::make_shared<JavaClass>(v.className());  // a box class a game removed
    JavaObjectRef obj = Create(cls);
    obj->set_value(v);
    return obj;
}

// A live view: the next recorded call may trim or reallocate it. Copy what must outlast further
// calls.
const std::vector<CallRecord>& Java::calls() { return RawRegistry().calls; }

std::vector<CallRecord> Java::CallsTo(std::string_view member) {
    std::vector<CallRecord> out;
    // Matches the member name alone, across classes and kinds, so a field and a method of one name
    // both appear.
    for (const auto& c : RawRegistry().calls)
        if (c.member == member) out.push_back(c);
    return out;
}

void Java::ClearCalls() { RawRegistry().calls.clear(); }

// Leaves nextId and the live count as they are, and does not reinstall at once; the next R() does
// that.
void Java::Reset() {
    Registry& r = RawRegistry();
    r.classes.clear();
    r.calls.clear();
    r.installed = false;
}

namespace {
// Nothing reads the constant. It exists so that its initialiser registers Reset during static
// initialisation.
[[maybe_unused]] const bool kTestReset = TestResets::Add("Java", 710, &Java::Reset);
}  // namespace

}  // namespace vanta::native_sdk
