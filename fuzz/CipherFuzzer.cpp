// The password cipher's decoder: any text in, never a crash. Property: what the
// encoder makes, the decoder gives back.
#include "FuzzSupport.h"
#include "db/CryptUtil.h"
#include "util/Exception.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzedDataProvider input(data, size);
  const QString phrase = TextOf(input.ConsumeRandomLengthString(16));
  const QString text = TextOf(input.ConsumeRemainingBytesAsString());
  try {
    DecryptPassword(text, phrase.isEmpty() ? DefaultCipherPassPhrase : phrase);
  } catch (const EGravelin &) {
    // Text that is not a cipher is refused with a message.
  }
  if (!text.contains(QChar(0))) {
    const QString phraseUsed = phrase.isEmpty() ? DefaultCipherPassPhrase : phrase;
    FUZZ_CHECK(DecryptPassword(EncryptPassword(text, phraseUsed), phraseUsed) == text,
               "a password survives the cipher");
  }
  return 0;
}
