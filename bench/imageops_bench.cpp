// Timing of the image operations on a large photograph: scaling 4096 x 4096 to 1024 x 1024 and
// 1024 x 1024 to 4096 x 4096 with each kernel, and rotating the large one by 30 degrees, at
// one and two threads. bench/compare_imageops.sh runs these next to ImageMagick.
//
// The pictures are raw RGBA files named by QUOVEX_BENCH_BIG (4096 x 4096) and
// QUOVEX_BENCH_SMALL (1024 x 1024); without them a synthetic picture is used.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "imageops/resample.h"
#include "imageops/rotate.h"
#include "model/img_inf.h"

namespace {

CImgInf LoadRaw(const char* env, int size) {
  CImgInf img;
  img.m_aryImg.resize(1);
  img.m_aryImg[0].Create(IMGTYPE_DIR, size, size);
  CImgDatIf& p = img.m_aryImg[0];
  const char* path = std::getenv(env);
  std::FILE* f = path ? std::fopen(path, "rb") : nullptr;
  if (f && std::fread(p.m_pData, 1, size_t(p.m_nSize), f) == size_t(p.m_nSize)) {
    std::fclose(f);
    return img;
  }
  if (f) std::fclose(f);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      uint8_t* c = p.Cell(x, y);
      c[0] = uint8_t(x ^ y), c[1] = uint8_t(x * 3 + y), c[2] = uint8_t((x * y) >> 6), c[3] = 255;
    }
  return img;
}

const CImgInf& Big() {
  static const CImgInf img = LoadRaw("QUOVEX_BENCH_BIG", 4096);
  return img;
}

const CImgInf& Small() {
  static const CImgInf img = LoadRaw("QUOVEX_BENCH_SMALL", 1024);
  return img;
}

// Args: method, 0 shrink 4096 -> 1024 / 1 enlarge 1024 -> 4096, threads.
void BM_Scale(benchmark::State& state) {
  const int method = int(state.range(0));
  const bool enlarge = state.range(1) != 0;
  ProgressRange prog(nullptr, int(state.range(2)));
  const CImgInf& src = enlarge ? Small() : Big();
  const int size = enlarge ? 4096 : 1024;
  for (auto _ : state) {
    CImgInf out;
    if (Resample(method, &prog, src, out, size, size, 0) != 0) state.SkipWithError("failed");
    benchmark::DoNotOptimize(out.m_aryImg[0].m_pData);
  }
}

void BM_Rotate30(benchmark::State& state) {
  ProgressRange prog(nullptr, int(state.range(0)));
  ImgRotPrm prm;
  prm.m_dAngle = 30.0;
  prm.m_nFlag = ROTF_RESIZE | ROTF_ANTIALIAS;
  for (auto _ : state) {
    CImgInf out;
    if (RotateImage(&prog, Big(), out, prm, RGBA{0, 0, 0, 255}) != 0) state.SkipWithError("failed");
    benchmark::DoNotOptimize(out.m_aryImg[0].m_pData);
  }
}

void ScaleArgs(benchmark::internal::Benchmark* b) {
  for (int threads : {1, 2})
    for (int enlarge : {0, 1})
      for (int method : {0, 1, 2, 4}) b->Args({method, enlarge, threads});
}

}  // namespace

BENCHMARK(BM_Scale)
    ->Apply(ScaleArgs)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(false)
    ->UseRealTime();
BENCHMARK(BM_Rotate30)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseRealTime();
