// Device-id text helpers and the session dump.
#include <cctype>

#include "p2p/library_state.h"

namespace norvale::p2p {

void PPPP__DIDFormat(const char* source, char* destination) {
  if (source == nullptr || destination == nullptr) return;
  bool digit_mode = false;
  char* out = destination;
  for (int i = 0; i < 64; ++i) {
    const unsigned char c = static_cast<unsigned char>(source[i]);
    if (std::isdigit(c)) {
      if (!digit_mode) {
        *out++ = '-';
        digit_mode = true;
      }
      *out++ = static_cast<char>(c);
    } else if (std::isalpha(c)) {
      if (digit_mode) {
        *out++ = '-';
        digit_mode = false;
      }
      *out++ = static_cast<char>(std::toupper(c));
    } else if (c != '-') {
      break;
    }
  }
}

int PPPP__CheckValidDID(const char* text) {
  if (text == nullptr || text[0] < 'A' || text[0] > 'Z') return -1;
  int dashes = 0;
  for (int i = 0; i < 64 && text[i] != '\0'; ++i) {
    const char c = text[i];
    if (c == '-') {
      ++dashes;
    } else if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) {
      break;
    }
  }
  return dashes == 2 ? 0 : -1;
}

// The trace hook discards everything, so there is nothing to write.
void PPPP___Dump_Session_Info(int /*handle*/) {}

}  // namespace norvale::p2p
