// A clean engine and glyph atlases per test, with the log's warnings collected.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/test_resets.h"
#include "platform/engine/services/log.h"
#include "platform/ui/text/glyph_atlas.h"
#include "platform/ui/text/text_generator.h"

namespace vanta::ui::test {

class TextTest : public ::testing::Test {
protected:
    void SetUp() override {
        vanta::TestResets::RunAll();
        engine::Log::set_consoleEnabled(false);
        m_Handler = engine::Log::Handler([this](engine::LogType t, const std::string& m, const std::string&) {
            if (t == engine::LogType::Warning) warnings.push_back(m);
            if (t == engine::LogType::Error || t == engine::LogType::Exception) errors.push_back(m);
        });
        engine::Log::AddHandler(m_Handler);
        if (DefaultFaces::Chain().size() < 2) GTEST_SKIP() << "the default fonts (fonts-dejavu-core, fonts-droid-fallback) are not installed";
    }
    void TearDown() override {
        vanta::TestResets::RunAll();
        engine::Log::RemoveHandler(m_Handler);
        engine::Log::set_consoleEnabled(true);
    }

    // Settings for an upper-left box of w x h pixels with its origin at the top left.
    static TextSettings Box(float w, float h, int size = 20) {
        TextSettings s;
        s.fontSize = size;
        s.generationExtents = {w, h};
        s.pivot = {0, 1};
        return s;
    }
    // Width of a text on one line.
    float WidthOf(const std::string& text, TextSettings s) {
        s.generationExtents = {0, 0};
        s.horizontalOverflow = HorizontalWrapMode::Overflow;
        return measure.GetPreferredWidth(text, s);
    }
    static std::vector<int> LineStarts(const TextGenerator& g) {
        std::vector<int> r;
        for (const TextLine& l : g.lines()) r.push_back(l.startCharIdx);
        return r;
    }

    std::vector<std::string> warnings;
    std::vector<std::string> errors;
    TextGenerator measure;

private:
    engine::Log::Handler m_Handler;
};

}  // namespace vanta::ui::test
