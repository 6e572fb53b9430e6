// The date-format detector and parser. Property: a text in a detected format
// parses (to a value or to the documented conversion error), and a format name
// builds a pattern without hanging.
#include "FuzzSupport.h"
#include "transfer/DateFormatDetector.h"
#include "transfer/DateFormatParser.h"
#include "util/Exception.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzedDataProvider input(data, size);
  const QString formatName = TextOf(input.ConsumeRandomLengthString(32));
  const QString text = TextOf(input.ConsumeRemainingBytesAsString());
  static TDateFormatParser parser;
  const QString detected = parser.DetectFormat(text);
  try {
    if (detected != TDateFormatDetector::CannotDetect)
      parser.ParseMatchingDateTime(text, detected);
    QDateTime value;
    parser.TryParseDateTime(text, formatName, value);
  } catch (const EGravelin &) {
    // Out-of-range parts (month 13, 30 February) are refused with a message.
  }
  TDateFormatDetector::BuildPattern(formatName);
  return 0;
}
