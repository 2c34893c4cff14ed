// Matrix throughput. Each iteration does one operation on matrices held in
// registers/L1 (a product of two matrices, or a general Gauss-Jordan inverse of
// a fresh copy, or a rigid inverse); results pass through DoNotOptimize so the
// work is not folded away. Reported as items (operations) per second.
#include <benchmark/benchmark.h>

#include "engine/math/matrix.h"

namespace {

qrn::Matrix sample_matrix()
{
    qrn::Matrix m;
    m.set_rotation(0.3f, -1.1f, 2.0f);
    m.set_translation({4, -5, 6});
    m.m[0][0] *= 1.5f;  // not rigid, so the general inverse does real pivoting work
    return m;
}

void BM_MatrixMultiply(benchmark::State& state)
{
    qrn::Matrix a = sample_matrix();
    const qrn::Matrix b = sample_matrix();
    for (auto _ : state) {
        benchmark::DoNotOptimize(a);
        qrn::Matrix product = a * b;
        benchmark::DoNotOptimize(product);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MatrixMultiply);

void BM_MatrixInvert(benchmark::State& state)
{
    const qrn::Matrix source = sample_matrix();
    for (auto _ : state) {
        qrn::Matrix m = source;
        benchmark::DoNotOptimize(m);
        m.invert();
        benchmark::DoNotOptimize(m);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MatrixInvert);

void BM_MatrixInvertRigid(benchmark::State& state)
{
    qrn::Matrix source;
    source.set_rotation(0.3f, -1.1f, 2.0f);
    source.set_translation({4, -5, 6});
    for (auto _ : state) {
        qrn::Matrix m = source;
        benchmark::DoNotOptimize(m);
        m.invert_rigid();
        benchmark::DoNotOptimize(m);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MatrixInvertRigid);

}  // namespace
