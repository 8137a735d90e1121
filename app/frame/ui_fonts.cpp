// Picking Japanese and fixed-pitch fonts from the fonts installed.
#include "app/frame/ui_fonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QList>
#include <QStringList>

namespace {

// How well a Japanese family stands in for a base font: a family made for Japan first (the
// pan-CJK families come in regional cuts), then the same pitch, then a plain sans.
int Score(const QString& family, bool fixedPitch) {
  int score = 0;
  if (family.contains(QLatin1String("JP")) || family.contains(QLatin1String("Japanese"))) score += 4;
  const bool mono = family.contains(QLatin1String("Mono")) || QFontDatabase::isFixedPitch(family);
  if (mono == fixedPitch) score += 2;
  if (family.contains(QLatin1String("Serif")) || family.contains(QLatin1String("Mincho"))) score -= 1;
  return score;
}

}  // namespace

QFont JapaneseFont(const QFont& base) {
  const QFontInfo info(base);
  if (QFontDatabase::writingSystems(info.family()).contains(QFontDatabase::Japanese)) return base;
  QString best;
  int bestScore = -100;
  for (const QString& family : QFontDatabase::families(QFontDatabase::Japanese)) {
    const int score = Score(family, info.fixedPitch());
    if (score > bestScore) {
      best = family;
      bestScore = score;
    }
  }
  if (best.isEmpty()) return base;
  QFont font = base;
  font.setFamilies({best, info.family()});
  return font;
}

QFont FixedPitchFont() {
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  if (!QFontInfo(font).fixedPitch()) {
    font.setFamilies({QStringLiteral("monospace")});
    font.setStyleHint(QFont::TypeWriter);
  }
  return JapaneseFont(font);
}
