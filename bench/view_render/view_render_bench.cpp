// Speed of the image view renderer: one full 1920 x 1080 viewport of a 4096 x 4096 direct
// image with alpha, at 1 %, 100 %, 400 % and 3200 %, in RGB and blend display with the grid
// on, in milliseconds per frame. The peer (when Qt 6 Gui is found) draws the same visible
// area with a plain QPainter::drawImage scaled by Qt (nearest pixel, like the view), over the
// tile background for the blend case; the grid is drawn only by the renderer.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "model/img_inf.h"
#include "settings/env_options.h"
#include "shell/view_options.h"
#include "shell/view_render.h"

#ifdef QUOVEX_BENCH_QT
#include <QBrush>
#include <QImage>
#include <QPainter>
#endif

namespace {

constexpr int kSide = 4096;
constexpr int kViewW = 1920;
constexpr int kViewH = 1080;

const CImgInf& TestImage() {
  static const CImgInf img = [] {
    CImgInf i;
    CImgDatIf p;
    p.Create(IMGTYPE_DIR, kSide, kSide);
    uint32_t h = 12345;
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) {
        h = h * 1103515245u + 12345u;
        uint8_t* c = p.Cell(x, y);
        c[0] = uint8_t(x >> 4);
        c[1] = uint8_t(y >> 4);
        c[2] = uint8_t(h >> 24);
        c[3] = uint8_t((x + y) >> 5);
      }
    i.m_aryImg.push_back(std::move(p));
    i.SetAlphaFlag(true);
    i.Renumber();
    return i;
  }();
  return img;
}

const CImgInf& Background() {
  static const CImgInf bg = [] {
    CEnvOpt o;  // default: two-colour tiles of 8
    return BuildBackground(o, nullptr).image;
  }();
  return bg;
}

// The visible area at a zoom: the centre of the layout, or the whole layout when smaller.
CRect VisibleArea(int zoom) {
  const int layout = int(int64_t(kSide) * zoom / 100);
  const int w = std::min(kViewW, layout), h = std::min(kViewH, layout);
  const int x = (layout - w) / 2, y = (layout - h) / 2;
  return CRect{x, y, x + kViewW, y + kViewH};
}

void BM_Renderer(benchmark::State& state) {
  const int zoom = int(state.range(0));
  const bool blend = state.range(1) != 0;
  RenderParams p;
  CEnvOpt o;
  o.m_dwFlag |= ENVF_GRID;
  ApplyOptionsToRender(o, &Background(), p);
  p.image = &TestImage();
  p.zoom = zoom;
  p.displayMode = blend ? VIEWMODE_BLEND : VIEWMODE_RGB;
  std::vector<uint32_t> frame(size_t(kViewW) * kViewH);
  const CRect area = VisibleArea(zoom);
  for (auto _ : state) {
    RenderView(p, area, frame.data(), kViewW * 4);
    benchmark::DoNotOptimize(frame.data());
    benchmark::ClobberMemory();
  }
  state.SetLabel(blend ? "blend+grid" : "rgb+grid");
}

#ifdef QUOVEX_BENCH_QT
// Converted once, outside the timing, to the formats Qt draws fastest: opaque for the RGB
// display, premultiplied for blending.
const QImage& PeerImage(bool blend) {
  static const QImage source(TestImage().m_aryImg[0].m_pData, kSide, kSide, kSide * 4,
                             QImage::Format_RGBA8888);
  static const QImage rgb =
      source.convertToFormat(QImage::Format_RGBX8888).convertToFormat(QImage::Format_RGB32);
  static const QImage argb = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  return blend ? argb : rgb;
}

void BM_QtPeer(benchmark::State& state) {
  const int zoom = int(state.range(0));
  const bool blend = state.range(1) != 0;
  QImage target(kViewW, kViewH, QImage::Format_RGB32);
  const CRect area = VisibleArea(zoom);
  const double f = zoom / 100.0;
  const int layout = int(int64_t(kSide) * zoom / 100);
  const int w = std::min(kViewW, layout), h = std::min(kViewH, layout);
  const QRectF source(area.left / f, area.top / f, w / f, h / f);
  const QRectF dest(0, 0, w, h);
  QImage tile(16, 16, QImage::Format_RGB32);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) tile.setPixel(x, y, ((x < 8) == (y < 8)) ? 0xFFC0C0C0u : 0xFF606060u);
  const QBrush tiles(tile);
  const QImage& img = PeerImage(blend);
  for (auto _ : state) {
    QPainter painter(&target);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.fillRect(QRect(0, 0, kViewW, kViewH), Qt::white);
    if (blend) painter.fillRect(dest, tiles);
    painter.drawImage(dest, img, source);
    painter.end();
    benchmark::DoNotOptimize(target.constBits());
    benchmark::ClobberMemory();
  }
  state.SetLabel(blend ? "blend" : "rgb");
}
#endif

void Cases(benchmark::internal::Benchmark* b) {
  for (int blend : {0, 1})
    for (int zoom : {1, 100, 400, 3200}) b->Args({zoom, blend});
  b->ArgNames({"zoom", "blend"})->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Renderer)->Apply(Cases);
#ifdef QUOVEX_BENCH_QT
BENCHMARK(BM_QtPeer)->Apply(Cases);
#endif

}  // namespace
