#include "common/Tiger.h"

#include <gcrypt.h>

namespace {

// libgcrypt wants its version checked before first use; repeating the check
// costs little and leaves no state of ours behind.
void readyLibrary() { gcry_check_version(nullptr); }

} // namespace

std::string tigerHash(const std::string& bytes)
{
    readyLibrary();
    std::string digest(TigerBytes, '\0');
    gcry_md_hash_buffer(GCRY_MD_TIGER1, &digest[0], bytes.data(), bytes.size());
    return digest;
}

std::string randomBytes(size_t count)
{
    readyLibrary();
    std::string bytes(count, '\0');
    if (count > 0)
        gcry_randomize(&bytes[0], count, GCRY_STRONG_RANDOM);
    return bytes;
}
