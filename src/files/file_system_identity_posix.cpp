#include "files/file_system_identity_posix.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__linux__)
#include <sys/fsuid.h>
#endif

namespace tarvila::files {

namespace {

// Each step of the way to `path`: the folder a relative path starts from,
// or the root, then every name on it in turn.
std::vector<std::string> Steps(const std::string& path) {
  std::vector<std::string> steps{path.starts_with('/') ? "/" : "."};
  for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
    const std::string step = path.substr(0, end);
    if (!step.empty() && !step.ends_with('/') && step != steps.back()) steps.push_back(step);
    if (end == std::string::npos) break;
  }
  return steps;
}

}  // namespace

std::vector<gid_t> GroupsOf(uid_t user) {
  const long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  if (getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
    return {};
  }
  int count = 32;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  while (getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) < 0) {
    if (count <= static_cast<int>(groups.size())) return {};
    groups.resize(static_cast<std::size_t>(count));
  }
  groups.resize(static_cast<std::size_t>(count));
  return groups;
}

std::optional<Owner> ForeignOwner(const std::string& path) {
  const uid_t me = geteuid();
  for (const std::string& step : Steps(path)) {
    struct stat status {};
    if (lstat(step.c_str(), &status) != 0) break;
    if (status.st_uid != me && status.st_uid != 0) return Owner{status.st_uid, status.st_gid};
  }
  return std::nullopt;
}

#if defined(__linux__)

// The file-system user and group are the thread's own: the rest of the
// process keeps the superuser's rights, and so does this thread for all but
// files. The supplementary groups are the process's: the superuser's own
// would otherwise grant the owner what their group bits allow. The switch
// is checked by asking for an identity that cannot be set, which answers
// with the one in force.
OwnersRights::OwnersRights(const Owner& owner) {
  if (geteuid() != 0) return;
  own_user_ = static_cast<uid_t>(setfsuid(static_cast<uid_t>(-1)));
  own_group_ = static_cast<gid_t>(setfsgid(static_cast<gid_t>(-1)));
  const int count = getgroups(0, nullptr);
  if (count < 0) return;
  own_groups_.resize(static_cast<std::size_t>(count));
  if (getgroups(count, own_groups_.data()) != count) return;
  const std::vector<gid_t> groups = GroupsOf(owner.user);
  if (setgroups(groups.size(), groups.data()) != 0) return;
  groups_taken_ = true;
  setfsgid(owner.group);
  group_taken_ = true;
  if (static_cast<gid_t>(setfsgid(static_cast<gid_t>(-1))) != owner.group) {
    GiveBack();
    return;
  }
  setfsuid(owner.user);
  user_taken_ = true;
  if (static_cast<uid_t>(setfsuid(static_cast<uid_t>(-1))) != owner.user) {
    GiveBack();
    return;
  }
  held_ = true;
}

// The superuser's file rights come back with its file-system user.
void OwnersRights::GiveBack() {
  if (user_taken_) setfsuid(own_user_);
  if (group_taken_) setfsgid(own_group_);
  if (groups_taken_) setgroups(own_groups_.size(), own_groups_.data());
  user_taken_ = group_taken_ = groups_taken_ = held_ = false;
}

bool WorkingAsSuperuser() {
  return setfsuid(static_cast<uid_t>(-1)) == 0;
}

#else

// Without a switch for file work alone, taking another's rights would change
// the whole process's: not done.
OwnersRights::OwnersRights(const Owner&) {}

void OwnersRights::GiveBack() {}

bool WorkingAsSuperuser() {
  return geteuid() == 0;
}

#endif

OwnersRights::~OwnersRights() {
  GiveBack();
}

}  // namespace tarvila::files
