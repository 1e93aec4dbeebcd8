/*
 * Finds the bytes of a book and reads its text from them. A call to open comes first: it opens and
 * maps the file, looks at its first bytes and, for an archive, settles which entry is the book.
 * The key, the stored path and import then all work from that file and entry, so they need an open
 * that returned Opened. Import may run more than once on the same origin, as a re-encode does when
 * memory is short. Failed leaves the message to the caller; Told means nothing more is to be
 * shown.
 */
#include "shell/book_origin.h"

#include "base/app.h"
#include "base/message_box.h"
#include "engine/zip_entry.h"
#include "res/resource.h"
#include "shell/entry_choice.h"
#include "shell/wide_path.h"

namespace {

HANDLE openForReading(const std::wstring& path)
{
    // Read only, and sharing writing, so a book on a CD, a read-only file
    // or one an editor has open still opens; the book is never written.
    return CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool isFile(const std::wstring& path)
{
    // The failure value has every bit set, the folder bit too, so it is tested by name first.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring loadString(UINT id)
{
    // Zeroed, so a string that fails to load comes out empty; a longer one is cut to 127
    // characters.
    wchar_t text[128] = {};
    LoadStringW(gApp.instance, id, text, 128);
    return text;
}

void tell(const std::wstring& text)
{
    messageBox(gApp.mainWindow, text.c_str(), kMessageCaption, MB_OK | MB_ICONHAND);
}

UINT reasonOf(ZipError error)
{
    switch (error) {
    case ZipError::Encrypted:
        return IDS_ZIP_ENCRYPTED;
    case ZipError::UnknownMethod:
        return IDS_ZIP_METHOD;
    case ZipError::MultiPart:
        return IDS_ZIP_MULTIPART;
    default:
        return IDS_ZIP_DAMAGED;
    }
}

} // namespace

ImportEncoding importEncodingFor(const EncodingRequest& request, const std::function<DetectedEncoding()>& detect)
{
    // Under UTF-8 a file that the detection finds to be UTF-16 without a
    // mark is read as UTF-16; so the detection runs for that too.
    if (!request.chosen && !request.find)
        return {TextEncoding::Ansi, UnicodeForm::ByMark};
    // Any other chosen encoding is settled without calling detect, which spares reading the bytes
    // for it.
    if (request.chosen && request.encoding != TextEncoding::Utf8)
        return {request.encoding, UnicodeForm::ByMark};
    const ImportEncoding found = importEncodingOf(detect());
    if (!request.chosen)
        return found;
    // The detected form counts only where the detection itself came to UTF-8; a form found with
    // another encoding says nothing here, and the mark decides.
    return {TextEncoding::Utf8, found.encoding == TextEncoding::Utf8 ? found.form : UnicodeForm::ByMark};
}

bool isArchiveReason(ZipError error)
{
    return error == ZipError::Encrypted || error == ZipError::UnknownMethod || error == ZipError::MultiPart ||
           error == ZipError::Damaged;
}

void showArchiveError(ZipError error)
{
    tell(loadString(IDS_ARCHIVE_ERROR) + L"\n" + loadString(reasonOf(error)));
}

BookOrigin::~BookOrigin()
{
    // The source reads through the mapping, so it goes before the mapping is closed.
    source_.reset();
    if (mapping_)
        CloseHandle(mapping_);
    if (file_ != INVALID_HANDLE_VALUE)
        CloseHandle(file_);
}

// For one call per object: the handles are overwritten, not closed first. Those of a failed open
// stay for the destructor.
BookOrigin::Outcome BookOrigin::open(const std::wstring& path)
{
    std::string wanted; // UTF-8, the entry the path names
    bool entryNamed = false;
    file_ = openForReading(path);
    filePath_ = path;
    // Not a file: perhaps an archive's path and the name of an entry in it,
    // which may hold slashes but no backslash.
    if (file_ == INVALID_HANDLE_VALUE) {
        // "D:\b\a.zip\x/y.txt" splits into "D:\b\a.zip" and "x/y.txt". A missing book in a real
        // folder fails here, since the part before the backslash is no file.
        const size_t split = path.rfind(L'\\');
        if (split == std::wstring::npos || split + 1 == path.size() || !isFile(path.substr(0, split)))
            return Outcome::Failed;
        filePath_ = path.substr(0, split);
        wanted = utf8FromWide(path.substr(split + 1));
        entryNamed = true;
        file_ = openForReading(filePath_);
        if (file_ == INVALID_HANDLE_VALUE)
            return Outcome::Failed;
    }
    LARGE_INTEGER size = {};
    if (!GetFileSizeEx(file_, &size))
        return Outcome::Failed;
    fileSize_ = uint64_t(size.QuadPart);
    // Windows cannot map an empty file, so it counts as opened with no mapping and no source, and
    // import treats it apart.
    if (fileSize_ == 0)
        return entryNamed ? Outcome::Failed : Outcome::Opened;
    // Read-only and without a name: a named mapping could be another
    // program's object with another file in it.
    mapping_ = CreateFileMappingW(file_, nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (!mapping_)
        return Outcome::Failed;
    source_.reset(new MappedFileSource(mapping_, fileSize_));
    uint8_t head[4] = {};
    const uint32_t headLength = fileSize_ < 4 ? uint32_t(fileSize_) : 4;
    if (!source_->read(uint64_t(0), headLength, head))
        return Outcome::Failed;
    // Archives leave before the 4 GiB test below, which limits plain files only.
    if (startsAsZip(head, headLength))
        return openArchive(entryNamed ? wanted : std::string());
    // 4 GiB or more is no book for this program.
    return entryNamed || fileSize_ >> 32 ? Outcome::Failed : Outcome::Opened;
}

BookOrigin::Outcome BookOrigin::openArchive(const std::string& wanted)
{
    archive_ = true;
    const ZipError error = readZipDirectory(*source_, entries_);
    // These two say nothing about the archive's own format, so they get the open error.
    if (error == ZipError::Unreadable || error == ZipError::NoMemory)
        return Outcome::Failed;
    if (error != ZipError::None) {
        showArchiveError(error);
        return Outcome::Told;
    }
    if (!wanted.empty()) {
        // Names are compared byte for byte, case included, and the first of equal names wins.
        // SIZE_MAX stands for no entry.
        for (size_t k = 0; k < entries_.size() && entry_ == SIZE_MAX; ++k) {
            if (!entries_[k].folder && entries_[k].name == wanted)
                entry_ = k;
        }
        return entry_ == SIZE_MAX ? Outcome::Failed : Outcome::Opened;
    }
    entry_ = entryToOpenAtOnce(entries_);
    if (entry_ != SIZE_MAX)
        return Outcome::Opened;
    const std::vector<size_t> offered = textEntries(entries_);
    if (offered.empty()) {
        tell(loadString(IDS_ARCHIVE_NO_BOOKS));
        return Outcome::Told;
    }
    entry_ = chooseArchiveEntry(entries_, offered);
    return entry_ == SIZE_MAX ? Outcome::Told : Outcome::Opened;
}

uint32_t BookOrigin::keySize() const
{
    if (archive_)
        return uint32_t(entries_[entry_].size);
    // Nothing is cut off: open refuses a plain file of 4 GiB or more.
    return uint32_t(fileSize_);
}

std::wstring BookOrigin::path() const
{
    // Joined the way open splits it, so a stored path leads back to the same entry.
    if (archive_)
        return filePath_ + L'\\' + wideFromUtf8(entries_[entry_].name);
    return filePath_;
}

std::wstring BookOrigin::keyName() const
{
    wchar_t full[MAX_PATH + 1];
    wchar_t* namePart = nullptr;
    const DWORD length = GetFullPathNameW(filePath_.c_str(), MAX_PATH + 1, full, &namePart);
    // For a path too long for the buffer the call returns the size it needs, which is above
    // MAX_PATH. The name is then empty, and stays so for an archive too, which openBookAt takes as
    // a failure.
    std::wstring name = length == 0 || length > MAX_PATH || !namePart ? std::wstring() : std::wstring(namePart);
    if (archive_ && !name.empty())
        name += L'\\' + wideFromUtf8(entries_[entry_].name);
    return name;
}

bool BookOrigin::import(const EncodingRequest& request, ImportResult& result, TextEncoding& encoding,
                        ZipError& zipError)
{
    zipError = ZipError::None;
    result = {};
    if (!archive_) {
        if (fileSize_ == 0) {
            encoding = request.chosen ? request.encoding : TextEncoding::Ansi;
            result = importText(nullptr, 0);
            return result.ok;
        }
        const uint32_t size = uint32_t(fileSize_);
        const ImportEncoding how = importEncodingFor(request, [&] { return detectEncoding(*source_, size); });
        encoding = how.encoding;
        result = importBook(*source_, size, how.encoding, how.form);
        return result.ok;
    }
    // Each read inflates the entry anew, from its first byte.
    ZipEntrySource entry(*source_, entries_[entry_]);
    ZipError error = entry.open();
    if (error == ZipError::None) {
        const ImportEncoding how = importEncodingFor(request, [&] { return entry.detectEncoding(); });
        encoding = how.encoding;
        error = importZipEntry(entry, how, result);
    }
    if (error == ZipError::None)
        return true;
    zipError = error;
    // Passed on in the result as well, because a re-encode looks there to decide whether to try
    // again in the old text's room.
    result.noMemory = error == ZipError::NoMemory;
    return false;
}
