#include "files/file_identity_windows.h"

#include <cstring>
#include <vector>

#include "platform/handles_windows.h"

namespace tarvila::files {

namespace {

int Failure() {
  return static_cast<int>(GetLastError());
}

// The attributes a user sets, which a new file can be given.
constexpr DWORD kGivenAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
// Checksums of the content, and its exclusion from their checks, on file
// systems that keep them; not every compiler's headers name them.
constexpr DWORD kIntegrityStream = 0x8000;
constexpr DWORD kNoScrubData = 0x20000;
// And those a file gets from its folder or by a call of its own, which a new
// file may lack: its content would lose its compression, its encryption or
// its checksums.
constexpr DWORD kKeptAttributes = kGivenAttributes | FILE_ATTRIBUTE_COMPRESSED |
                                  FILE_ATTRIBUTE_ENCRYPTED | kIntegrityStream | kNoScrubData;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The owner, group and access control list, in one block of memory.
using Security = std::vector<unsigned char>;

constexpr SECURITY_INFORMATION kSecurityParts =
    OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;

int ReadSecurity(HANDLE file, Security& security) {
  DWORD needed = 0;
  GetKernelObjectSecurity(file, kSecurityParts, nullptr, 0, &needed);
  if (needed == 0) return Failure();
  security.assign(needed, 0);
  return GetKernelObjectSecurity(file, kSecurityParts, security.data(), needed, &needed)
             ? 0
             : Failure();
}

bool SameSid(PSID one, PSID other) {
  if (one == nullptr || other == nullptr) return one == other;
  return EqualSid(one, other) != 0;
}

PSID OwnerOf(const Security& security) {
  PSID sid = nullptr;
  BOOL defaulted = FALSE;
  GetSecurityDescriptorOwner(const_cast<unsigned char*>(security.data()), &sid, &defaulted);
  return sid;
}

PSID GroupOf(const Security& security) {
  PSID sid = nullptr;
  BOOL defaulted = FALSE;
  GetSecurityDescriptorGroup(const_cast<unsigned char*>(security.data()), &sid, &defaulted);
  return sid;
}

// The list's entries as bytes, and whether it is shielded from the folder's
// inherited ones; "none" where there is no list (anyone may do anything).
struct AccessList {
  bool present = false;
  bool is_protected = false;
  std::vector<unsigned char> bytes;
  bool operator==(const AccessList&) const = default;
};

AccessList AccessListOf(const Security& security) {
  auto* descriptor = const_cast<unsigned char*>(security.data());
  AccessList list;
  BOOL present = FALSE, defaulted = FALSE;
  PACL acl = nullptr;
  if (!GetSecurityDescriptorDacl(descriptor, &present, &acl, &defaulted)) return list;
  list.present = present != 0;
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  if (GetSecurityDescriptorControl(descriptor, &control, &revision)) {
    list.is_protected = (control & SE_DACL_PROTECTED) != 0;
  }
  ACL_SIZE_INFORMATION size{};
  if (acl != nullptr && GetAclInformation(acl, &size, sizeof size, AclSizeInformation)) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(acl);
    list.bytes.assign(bytes, bytes + size.AclBytesInUse);
  }
  return list;
}

// The parts of the security in which the new file differs from the old.
SECURITY_INFORMATION Differences(const Security& old_security, const Security& new_security) {
  SECURITY_INFORMATION parts = 0;
  if (!SameSid(OwnerOf(old_security), OwnerOf(new_security))) parts |= OWNER_SECURITY_INFORMATION;
  if (!SameSid(GroupOf(old_security), GroupOf(new_security))) parts |= GROUP_SECURITY_INFORMATION;
  const AccessList old_list = AccessListOf(old_security);
  if (!(old_list == AccessListOf(new_security))) {
    parts |=
        DACL_SECURITY_INFORMATION | (old_list.is_protected ? PROTECTED_DACL_SECURITY_INFORMATION
                                                           : UNPROTECTED_DACL_SECURITY_INFORMATION);
  }
  return parts;
}

// The security descriptor is copied as it is, the entries inherited from
// the folder with the others: the two files share the folder.
int GiveSecurity(HANDLE old_file, HANDLE new_file) {
  Security old_security, new_security;
  if (const int error = ReadSecurity(old_file, old_security)) return error;
  if (const int error = ReadSecurity(new_file, new_security)) return error;
  const SECURITY_INFORMATION parts = Differences(old_security, new_security);
  if (parts == 0) return 0;
  HANDLE writer = new_file;
  // Only the owner's change needs an access of its own, which a user may
  // lack: then the file cannot be made the same.
  platform::UniqueHandle owner_writer(
      (parts & OWNER_SECURITY_INFORMATION)
          ? ReOpenFile(new_file, WRITE_OWNER | WRITE_DAC | READ_CONTROL, kShareAll, 0)
          : INVALID_HANDLE_VALUE);
  if (parts & OWNER_SECURITY_INFORMATION) {
    if (!owner_writer) return Failure();
    writer = owner_writer.get();
  }
  if (!SetKernelObjectSecurity(writer, parts, old_security.data())) return Failure();
  if (const int error = ReadSecurity(new_file, new_security)) return error;
  return Differences(old_security, new_security) == 0 ? 0 : ERROR_NOT_SUPPORTED;
}

// The creation time goes with the attributes, so that the file seems the
// same file to the user.
int GiveAttributes(HANDLE old_file, HANDLE new_file) {
  FILE_BASIC_INFO old_basic{}, new_basic{};
  if (!GetFileInformationByHandleEx(old_file, FileBasicInfo, &old_basic, sizeof old_basic)) {
    return Failure();
  }
  FILE_BASIC_INFO given{};
  given.CreationTime = old_basic.CreationTime;
  given.FileAttributes = (old_basic.FileAttributes & kGivenAttributes) | FILE_ATTRIBUTE_ARCHIVE;
  if (!SetFileInformationByHandle(new_file, FileBasicInfo, &given, sizeof given)) return Failure();
  if (!GetFileInformationByHandleEx(new_file, FileBasicInfo, &new_basic, sizeof new_basic)) {
    return Failure();
  }
  return AttributesLost(old_basic.FileAttributes, new_basic.FileAttributes) == 0
             ? 0
             : ERROR_NOT_SUPPORTED;
}

int CopyStream(const std::wstring& from, const std::wstring& to) {
  const platform::UniqueHandle source(
      CreateFileW(from.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!source) return Failure();
  const platform::UniqueHandle copy(
      CreateFileW(to.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
  if (!copy) return Failure();
  std::vector<char> buffer(1 << 16);
  for (;;) {
    const auto [count, error] = platform::ReadSome(source.get(), buffer.data(), buffer.size());
    if (error != 0) return error;
    if (count == 0) return 0;
    if (const int write_error = platform::WriteAll(copy.get(), buffer.data(), count))
      return write_error;
  }
}

// A file system without streams, or a file without named ones, shows none.
bool ShowsNoStreams(int error) {
  return error == ERROR_HANDLE_EOF || error == ERROR_INVALID_PARAMETER ||
         error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED ||
         error == ERROR_CALL_NOT_IMPLEMENTED;
}

// The named streams, each as "name:$DATA" after the file's name; the
// unnamed one is the content itself.
int GiveStreams(const std::wstring& old_path, const std::wstring& new_path) {
  WIN32_FIND_STREAM_DATA stream;
  const HANDLE search = FindFirstStreamW(old_path.c_str(), FindStreamInfoStandard, &stream, 0);
  if (search == INVALID_HANDLE_VALUE) {
    const int error = Failure();
    return ShowsNoStreams(error) ? 0 : error;
  }
  int error = 0;
  do {
    const std::wstring name = stream.cStreamName;
    if (name == L"::$DATA") continue;
    error = CopyStream(old_path + name, new_path + name);
  } while (error == 0 && FindNextStreamW(search, &stream));
  if (error == 0 && GetLastError() != ERROR_HANDLE_EOF) error = Failure();
  FindClose(search);
  return error;
}

}  // namespace

bool NamesAPlainFile(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

DWORD AttributesLost(DWORD old_attributes, DWORD new_attributes) {
  return old_attributes & kKeptAttributes & ~new_attributes;
}

int GiveAccessList(const std::wstring& old_path, HANDLE new_file) {
  const platform::UniqueHandle old_file(
      CreateFileW(old_path.c_str(), READ_CONTROL, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!old_file) {
    const int error = Failure();
    return error == ERROR_FILE_NOT_FOUND ? 0 : error;
  }
  Security old_security, new_security;
  if (const int error = ReadSecurity(old_file.get(), old_security)) return error;
  if (const int error = ReadSecurity(new_file, new_security)) return error;
  const SECURITY_INFORMATION list_parts = DACL_SECURITY_INFORMATION |
                                          PROTECTED_DACL_SECURITY_INFORMATION |
                                          UNPROTECTED_DACL_SECURITY_INFORMATION;
  const SECURITY_INFORMATION parts = Differences(old_security, new_security) & list_parts;
  if (parts == 0) return 0;
  return SetKernelObjectSecurity(new_file, parts, old_security.data()) ? 0 : Failure();
}

int GiveIdentity(const std::wstring& old_path, HANDLE new_file, const std::wstring& new_path) {
  const platform::UniqueHandle old_file(CreateFileW(old_path.c_str(),
                                                    READ_CONTROL | FILE_READ_ATTRIBUTES, kShareAll,
                                                    nullptr, OPEN_EXISTING, 0, nullptr));
  if (!old_file) {
    const int error = Failure();
    return error == ERROR_FILE_NOT_FOUND ? 0 : error;
  }
  if (const int error = GiveAttributes(old_file.get(), new_file)) return error;
  if (const int error = GiveSecurity(old_file.get(), new_file)) return error;
  return GiveStreams(old_path, new_path);
}

}  // namespace tarvila::files
