/*
 * Forwards each of the three CP932 reference steps to its portable build, so their bytes never
 * depend on the processor's kernels.
 */
#include "bytepath/cp932_reference_codec.h"

#include "bytepath/cp932_byte_path_kernels.h"

namespace refkanji {

char* DecodeReferencesCp932(std::string_view line, char* out) {
  return DecodeReferencesCp932Plain(line, out);
}

char* EncodeReferencesCp932(std::string_view line, char* out) {
  return EncodeReferencesCp932Plain(line, out);
}

// The line must already have passed KnownPlainUtf8, since its UTF-8 form is not checked here.
char* EncodeReferencesCp932Checked(std::string_view line, char* out) {
  return EncodeReferencesCp932CheckedPlain(line, out);
}

}  // namespace refkanji
