// A temporary device (persistent and package folders) and a source folder that
// vanta-pack turns into the package's StaticAssets, as a game build does.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "platform/core/test_resets.h"
#include "pack.h"
#include "platform/engine/services/application.h"
#include "platform/engine/objects/component.h"
#include "platform/engine/objects/component_type.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/services/log.h"
#include "platform/engine/assets/texture2d.h"
#include "platform/native/native_library.h"
#include "vanta/app/scheduler.h"
#include "vanta/app/vanta_helper.h"
#include "vanta/assets/assets.h"

namespace vanta::test {

namespace fs = std::filesystem;

// A component with references, for templates in these tests.
class Probe : public engine::Behaviour {
public:
    // Templates address this component by the registered name "LoaderTestProbe", not by the class
    // name, and their "fields" keys must match the strings bound here. A member that isn't bound
    // here can't be set from a template.
    static void BindType(engine::ComponentTypeBuilder<Probe>& b) {
        b.Name("LoaderTestProbe")
            .Base<engine::Behaviour>()
            .Field("label", &Probe::label)
            .Field("sprite", &Probe::sprite)
            .Field("target", &Probe::target)
            .Field("labels", &Probe::labels)
            .Field("targets", &Probe::targets)
            .Field("assets", &Probe::assets);
    }
    std::string label;
    engine::ObjRef<engine::Asset> sprite;
    engine::ObjRef<engine::SceneObject> target;
    std::vector<std::string> labels;
    std::vector<engine::ObjRef<engine::SceneObject>> targets;
    std::vector<engine::ObjRef<engine::Asset>> assets;
};

// SetUp creates only the src folder. The package folder appears when something is packed, so a
// test can prove that a failed pack wrote nothing by checking that statics() does not exist.
class PackedWorld : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        // Two random numbers in the name keep tests that run at the same time out of each other's
        // folders.
        m_Root = fs::temp_directory_path() / ("vanta-pack-" + std::to_string(rd()) + "-" + std::to_string(rd()));
        fs::create_directories(m_Root / "src");
        Reset();
    }
    void TearDown() override {
        // Reset adds the log handler again, so the removal has to come after it.
        Reset();
        // The handler points at this fixture: it must not outlive it.
        engine::Log::RemoveHandler(m_Logger);
        std::error_code ec;
        // The error_code overload doesn't throw, so a file that can't be deleted does not fail the
        // test.
        fs::remove_all(m_Root, ec);
    }
    // Also usable in the middle of a test: it sets the engine state up again but leaves the files
    // under m_Root alone. Paths, the log handler and the Probe type are set after RunAll so that
    // they hold whatever the resets did. The logs are cleared last, which drops messages logged
    // during the reset itself.
    void Reset() {
        TestResets::RunAll();
        engine::Log::set_consoleEnabled(false);
        engine::Log::AddHandler(m_Logger);
        engine::Application::set_persistentDataPath(persistent().string());
        engine::Application::set_packagePath((m_Root / "package").string());
        engine::ComponentTypes::Register<Probe>();
        logs.clear();
    }

    fs::path persistent() const { return m_Root / "persistent"; }
    fs::path assetsDir() const { return persistent() / "assets"; }
    fs::path statics() const { return m_Root / "package" / "StaticAssets"; }

    fs::path Write(const fs::path& p, std::string_view content) {
        fs::create_directories(p.parent_path());
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement and can be read as soon as Write returns. Binary mode keeps line feeds and PNG
        // bytes unchanged.
        std::ofstream(p, std::ios::binary) << content;
        return p;
    }
    void Source(const std::string& rel, std::string_view content) { Write(m_Root / "src" / rel, content); }
    void SourcePng(const std::string& rel, int w = 4, int h = 4) {
        // One opaque colour fills the image, so the same size gives the same pixels on each call.
        std::vector<Color32> px(static_cast<std::size_t>(w) * h, Color32(0, 128, 255, 255));
        auto png = engine::EncodePNG(w, h, px);
        Write(m_Root / "src" / rel, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
    }
    static std::string Read(const fs::path& p) {
        // A file that can't be opened reads as an empty string, not as an error.
        std::ifstream in(p, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // Runs vanta-pack on the source folder with this manifest into the package.
    pack::Result Pack(std::string_view manifest, const std::string& hotUpdate = {}, const std::string& base = {}) {
        // Each call overwrites the manifest of the previous one, but the output folder is not
        // emptied between calls.
        Write(m_Root / "manifest.json", manifest);
        pack::Options o;
        o.source = (m_Root / "src").string();
        o.manifest = (m_Root / "manifest.json").string();
        o.out = statics().string();
        o.hotUpdate = hotUpdate;
        o.base = base;
        return pack::Pack(o);
    }
    // The version vanta-pack gave a file in the packaged list.
    std::string VersionOf(const std::string& name) const {
        std::string list = Read(statics() / "PxPkgAssets.dat");
        std::size_t at = list.find(name + ",");
        // The name must start a line. With "art.awb,V,1" as the first record, at is 0 and from is
        // 0 + 7 + 1 = 8, so the result is the text from position 8 up to the next comma, "V". An
        // absent name gives an empty string.
        if (at == std::string::npos || (at > 0 && list[at - 1] != '\n')) return {};
        std::size_t from = at + name.size() + 1;
        return list.substr(from, list.find(',', from) - from);
    }
    static void Frames(int n) {
        // Each step advances 0.02 seconds, so 50 frames make one second of engine time.
        for (int i = 0; i < n; ++i) engine::Engine::Step(0.02f);
    }
    bool Logged(engine::LogType t, const std::string& part) const {
        for (auto& [type, msg] : logs)
            if (type == t && msg.find(part) != std::string::npos) return true;
        return false;
    }

    fs::path m_Root;
    std::vector<std::pair<engine::LogType, std::string>> logs;
    // The lambda captures this and appends to logs, which is declared earlier and so is destroyed
    // after the handler. The third argument is ignored.
    engine::Log::Handler m_Logger{[this](engine::LogType t, const std::string& m, const std::string&) { logs.emplace_back(t, m); }};
};

}  // namespace vanta::test
