/*
 * Turns Windows code page numbers into text decoders of the installed Qt and decodes bytes with
 * them. DecoderFor tries each name NamesOf gives for a number until Qt accepts one, and caches the
 * outcome per code page, a missing decoder included. Decode resets the cached decoder before use
 * and falls back to Windows-1252 when there is none. CodePageOfCharset maps font character sets to
 * the code page to decode with.
 */
#include "viewers/CodePageDecoder.h"

#include "util/TextCodec.h"

#include <QByteArray>
#include <QList>
#include <QStringDecoder>

#include <initializer_list>

namespace {

// The names a code page goes by, most specific first; the decoders know some of
// them depending on how the system's Qt was built.
QList<QByteArray> NamesOf(int codePage) {
  const QByteArray number = QByteArray::number(codePage);
  const auto names = [](std::initializer_list<const char *> list) {
    QList<QByteArray> result;
    for (const char *name : list)
      result << QByteArray(name);
    return result;
  };
  switch (codePage) {
  case 65001:
    return names({"UTF-8"});
  case 1200:
    return names({"UTF-16LE"});
  case 1201:
    return names({"UTF-16BE"});
  case 20127:
    return names({"US-ASCII"});
  case 932:
    return names({"windows-31j", "Shift_JIS", "cp932"});
  case 936:
    return names({"GBK", "cp936", "GB2312"});
  case 949:
    return names({"windows-949", "cp949", "EUC-KR"});
  case 950:
    return names({"Big5", "cp950"});
  case 1361:
    return names({"johab", "cp1361"});
  case 10000:
    return names({"macintosh", "x-mac-roman"});
  case 20866:
    return names({"KOI8-R"});
  case 21866:
    return names({"KOI8-U"});
  default:
    break;
  }
  // Code pages 28591 to 28606 map to ISO-8859-1 to ISO-8859-16; 28595 gives "ISO-8859-5".
  if (codePage >= 28591 && codePage <= 28606)
    return {"ISO-8859-" + QByteArray::number(codePage - 28590)};
  if (codePage >= 1250 && codePage <= 1258)
    return {"windows-" + number};
  // Numbers in this range try IBM, cp and windows names, so 874 tries "IBM874", "cp874", then
  // "windows-874". Anything else tries only the cp and windows names.
  if (codePage >= 437 && codePage <= 1149)
    return {"IBM" + number, "cp" + number, "windows-" + number};
  return {"cp" + number, "windows-" + number};
}

} // namespace

TCodePageDecoder::TCodePageDecoder() = default;

TCodePageDecoder::~TCodePageDecoder() = default;

QStringDecoder *TCodePageDecoder::DecoderFor(int codePage) {
  // The cache also holds nullptr entries, so a code page without a decoder is looked up by name
  // only once.
  const auto known = FDecoders.find(codePage);
  if (known != FDecoders.end())
    return known->second.get();
  std::unique_ptr<QStringDecoder> decoder;
  // Zero and negative code pages get no decoder and are cached as nullptr, so Decode reads them as
  // Windows-1252.
  if (codePage > 0) {
    for (const QByteArray &name : NamesOf(codePage)) {
      auto candidate = std::make_unique<QStringDecoder>(name.constData(), QStringDecoder::Flag::Stateless);
      if (candidate->isValid()) {
        decoder = std::move(candidate);
        break;
      }
    }
  }
  QStringDecoder *result = decoder.get();
  FDecoders.emplace(codePage, std::move(decoder));
  return result;
}

bool TCodePageDecoder::Knows(int codePage) { return DecoderFor(codePage) != nullptr; }

QString TCodePageDecoder::Decode(QByteArrayView bytes, int codePage) {
  if (QStringDecoder *decoder = DecoderFor(codePage)) {
    // The cached decoder is shared between calls; resetting it keeps leftover state from an
    // earlier call out of this one.
    decoder->resetState();
    return decoder->decode(bytes);
  }
  TTextDecoder fallback(TTextEncoding::Windows1252);
  return fallback.Decode(bytes) + fallback.Finish();
}

// Charset 204 gives code page 1251 and 128 gives 932; any charset not listed gives 0.
int CodePageOfCharset(int charset) {
  switch (charset) {
  case 77:
    return 10000;
  case 128:
    return 932;
  case 129:
    return 949;
  case 130:
    return 1361;
  case 134:
    return 936;
  case 136:
    return 950;
  case 161:
    return 1253;
  case 162:
    return 1254;
  case 163:
    return 1258;
  case 177:
    return 1255;
  case 178:
    return 1256;
  case 186:
    return 1257;
  case 204:
    return 1251;
  case 222:
    return 874;
  case 238:
    return 1250;
  case 254:
  case 255:
    return 437;
  default:
    // 0 (ANSI), 1 (default), 2 (symbol) and anything unknown.
    return 0;
  }
}
