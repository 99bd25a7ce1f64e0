// A character of 50 parameters and 5,000 vertices (50 meshes of 100 vertices,
// each keyed on 3 parameters with 3 keys) brought up to date once per frame:
// motion curves applied, meshes deformed, the engine mesh refreshed. The goal
// is well under 0.3 ms a frame.
#include <benchmark/benchmark.h>

#include <cmath>

#include "platform/character/model.h"
#include "platform/character/motion.h"

namespace {

using namespace vanta;
using namespace vanta::character;

ModelData BigModel() {
    ModelData d;
    d.canvasWidth = d.canvasHeight = 1024;
    // BigMotion names its curves P0 to P49 as well; the two sets must stay in step for the motion
    // to move the model.
    for (int p = 0; p < 50; ++p) d.parameters.push_back({"P" + std::to_string(p), -1, 1, 0});
    for (int m = 0; m < 50; ++m) {
        ModelMesh mesh;
        mesh.name = "M" + std::to_string(m);
        for (int v = 0; v < 100; ++v) {
            // A grid of 10 by 10 points, with each mesh shifted 10 units along x. Vertex 37 of
            // mesh 2 is at (27, 3).
            mesh.positions.push_back({static_cast<float>(m * 10 + v % 10), static_cast<float>(v / 10)});
            mesh.uvs.push_back({static_cast<float>(v % 10) / 9, static_cast<float>(v / 10) / 9});
        }
        // Splits the 81 cells into two triangles each. Cell q = 2, r = 3 starts at i = 23 and
        // gives 23, 24, 33 and 24, 34, 33.
        for (int q = 0; q < 9; ++q)
            for (int r = 0; r < 9; ++r) {
                auto i = static_cast<std::uint16_t>(q * 10 + r);
                mesh.indices.insert(mesh.indices.end(), {i, static_cast<std::uint16_t>(i + 1), static_cast<std::uint16_t>(i + 10)});
                mesh.indices.insert(mesh.indices.end(),
                                    {static_cast<std::uint16_t>(i + 1), static_cast<std::uint16_t>(i + 11), static_cast<std::uint16_t>(i + 10)});
            }
        for (int k = 0; k < 3; ++k) {
            Deformer def;
            // The step of 17 gives a mesh three different parameters, and each parameter drives
            // three meshes. Mesh 40 uses 40, 7 and 24.
            def.parameter = (m + k * 17) % 50;
            for (float value : {-1.0f, 0.0f, 1.0f}) {
                DeformKey key;
                key.value = value;
                // One offset per vertex, so the count must match the 100 positions. The key at 0
                // leaves the mesh at rest.
                key.offsets.assign(100, Vector2{value * 3, value * (k + 1)});
                def.keys.push_back(key);
            }
            mesh.deformers.push_back(def);
        }
        d.meshes.push_back(mesh);
    }
    return d;
}

// Each curve goes from -1 up to 1 and back to -1 over the motion's length of 2, so a restart
// causes no jump.
Motion BigMotion() {
    std::vector<Curve> curves;
    for (int p = 0; p < 50; ++p) {
        Curve c{"P" + std::to_string(p), 0, -1, {}};
        c.segments.push_back({SegmentKind::Bezier, 0.5f, -1, 0.5f, 1, 1, 1});
        c.segments.push_back({SegmentKind::Linear, 0, 0, 0, 0, 2, -1});
        curves.push_back(c);
    }
    return Motion(2, true, std::move(curves));
}

void BM_CharacterFrame(benchmark::State& state) {
    Model model(BigModel());
    Motion motion = BigMotion();
    // The queue is given a pointer to motion, so motion is declared before it and outlives it.
    MotionQueue queue;
    double now = 0;
    for (auto _ : state) {
        if (queue.IsFinished(now)) queue.Start(&motion, false, now);
        queue.UpdateParameters(model, now);
        // Parameters are set before Update, which deforms the meshes from them.
        model.Update();
        benchmark::DoNotOptimize(model.deformedPositions(0).data());
        // Time advances by a fixed 1/60 s, whatever the loop's real speed, so runs step through
        // the same poses.
        now += 1.0 / 60;
    }
    state.counters["vertices"] = 5000;
}
BENCHMARK(BM_CharacterFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
