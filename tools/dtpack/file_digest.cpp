// SHA-256 of files and bytes through the crypto seam.
#include <fstream>
#include <vector>

#include "dtpack/pack_error.h"
#include "dtpack/seal_crypto.h"
#include "dtpack/utf8_path.h"

namespace dtpack {

TSha256Digest Sha256OfFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw PackError("cannot read " + Quoted(file));
    const std::unique_ptr<IUpdateCrypto> crypto = SystemCrypto();
    const std::unique_ptr<ISha256Hash> hash = crypto->NewSha256();
    std::vector<char> buffer(1 << 16);
    // The last read usually comes up short and ends the loop, but gcount still counts its bytes,
    // so they are hashed. An empty file adds none and gets the digest of empty input.
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        // Only bad() means a read error here; reaching the end sets other flags.
        if (in.bad()) throw PackError("cannot read " + Quoted(file));
        hash->Update(std::span(reinterpret_cast<const std::uint8_t*>(buffer.data()), static_cast<std::size_t>(in.gcount())));
    }
    return hash->Finish();
}

TSha256Digest Sha256OfBytes(std::span<const std::uint8_t> bytes) { return Sha256Of(*SystemCrypto(), bytes); }

}  // namespace dtpack
