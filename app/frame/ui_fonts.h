// The fonts of texts where the toolkit's own choice falls short: Japanese texts drawn in one
// font, and a fixed-pitch font for lists whose columns must line up.
#pragma once

#include <QFont>

// `base` when its family has Japanese glyphs; else `base` with a Japanese family of the same
// kind (fixed pitch or not) put first. With a Latin-only family the toolkit hands the run
// that follows kana (digits, brackets and all) to a fallback font of another apparent size,
// so that "高さ:240" comes out smaller than "幅:320" on the same line.
QFont JapaneseFont(const QFont& base);
// The system's fixed-pitch font, Japanese glyphs included as above: half-width characters all
// take one column and full-width ones two.
QFont FixedPitchFont();
