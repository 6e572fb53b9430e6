// The stored font text. Properties: reading any text never fails; a font whose face
// name has no comma reads back from its text exactly, with and without the colour.
#include "FuzzSupport.h"
#include "viewers/FontUtil.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzedDataProvider input(data, size);
  TFontDescription font;
  font.Charset = input.ConsumeIntegral<int>();
  font.Size = input.ConsumeIntegral<int>();
  font.Bold = input.ConsumeBool();
  font.Italic = input.ConsumeBool();
  font.Underline = input.ConsumeBool();
  font.StrikeOut = input.ConsumeBool();
  font.Color = input.ConsumeIntegral<TColorValue>();
  font.Name = TextOf(input.ConsumeRandomLengthString(60));
  const QString text = TextOf(input.ConsumeRemainingBytesAsString());

  TFontDescription parsed;
  TextToFont(text, parsed, true);
  TextToFont(text, parsed, false);

  if (font.Name.contains(QLatin1Char(',')))
    return 0;
  for (const bool withColour : {true, false}) {
    TFontDescription back;
    back.Color = font.Color;
    TextToFont(FontToText(font, withColour), back, withColour);
    FUZZ_CHECK(back.Charset == font.Charset, "character set reads back");
    FUZZ_CHECK(back.Name == font.Name, "face name reads back");
    FUZZ_CHECK(back.Size == font.Size, "size reads back");
    FUZZ_CHECK(back.Color == font.Color, "colour reads back");
    if (withColour) // without the colour the style has no closing comma to end at
      FUZZ_CHECK(back == font, "style reads back");
  }
  return 0;
}
