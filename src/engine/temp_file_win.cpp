#include "engine/temp_file_win.h"

#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/handle_files_win.h"
#include "engine/temp_names.h"
#include "global/long_path_win.h"

std::optional<TTempFile> TTempFile::CreateIn(const std::string& folder, const std::string& name, const TRandom& random,
                                             SECURITY_ATTRIBUTES* security) {
    // A target's name near the file system's limit of 255 characters leaves no room for the
    // additions: the short form is tried when the full one is refused.
    for (const auto form : {&TempNameFor, &ShortTempNameFor}) {
        // A name already taken (another run, a left-over) is passed over; any other refusal ends
        // the form.
        for (unsigned attempt = 0; attempt < 16; ++attempt) {
            std::wstring path = WidePath(folder + "\\" + form(name, random.Next32()));
            UniqueHandle handle(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, security,
                                            CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
            if (handle) return TTempFile(std::move(path), std::move(handle));
            const DWORD error = GetLastError();
            if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
        }
    }
    return std::nullopt;
}

TTempFile::TTempFile(TTempFile&& other) noexcept
    : path_(std::move(other.path_)), handle_(std::move(other.handle_)), committed_(other.committed_) {
    other.committed_ = true;  // the moved-from owner removes nothing
}

TTempFile& TTempFile::operator=(TTempFile&& other) noexcept {
    if (this != &other) {
        Discard();
        path_ = std::move(other.path_);
        handle_ = std::move(other.handle_);
        committed_ = std::exchange(other.committed_, true);
    }
    return *this;
}

TTempFile::~TTempFile() { Discard(); }

void TTempFile::Discard() noexcept {
    if (!committed_) DeleteByHandle(handle_.Get());
    committed_ = true;
    handle_.Reset();
}

// Renaming the open file spares the open by name, the test of the target and the close that a
// move by name costs, for every entry: each of them is a trip through the file system (and its
// filters, a virus scanner's among them).
bool TTempFile::ReplaceTarget(const std::wstring& target) {
    if (!RenameOver(target)) return false;
    handle_.Reset();
    return true;
}

bool TTempFile::RenameOver(const std::wstring& target) {
    const std::size_t nameBytes = target.size() * sizeof(wchar_t);
    std::vector<std::byte> buffer(sizeof(FILE_RENAME_INFO) + nameBytes);  // zeroed: the name ends in a null
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    rename->ReplaceIfExists = TRUE;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = static_cast<DWORD>(nameBytes);
    std::memcpy(rename->FileName, target.data(), nameBytes);
    if (!SetFileInformationByHandle(handle_.Get(), FileRenameInfo, rename, static_cast<DWORD>(buffer.size())))
        return false;
    committed_ = true;
    return true;
}

void TTempFile::Keep() noexcept {
    handle_.Reset();
    committed_ = true;
}
