// Work on files that lie in another user's folders, done with that user's
// rights. The superuser running with a user's HOME (sudo -E) would otherwise
// follow any link the user planted there, to /etc/shadow as readily as to
// the user's own file; with the owner's rights the kernel refuses whatever
// the owner could not do.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace tarvila::files {

struct Owner {
  uid_t user = 0;
  gid_t group = 0;
};

// The groups the system lists for `user`, its own group first; none where
// the system knows no such user.
std::vector<gid_t> GroupsOf(uid_t user);

// Whoever may have put a link on the way to `path`: the owner (and group) of
// the first thing on it, from the root down, that belongs neither to this
// process's user nor to the superuser. Each folder of the way counts, and a
// link as itself; the way ends at the first name that does not exist. None
// where all of it is this user's or the superuser's.
std::optional<Owner> ForeignOwner(const std::string& path);

// While it lives, the files this thread opens, makes, renames and removes are
// checked and owned as `owner`'s: its user and group, and the groups that user
// belongs to (none where the system knows no such user). Only the superuser
// can take another's rights, and only where the system can switch them for
// file work alone (Linux); Held() says whether they were taken.
class OwnersRights {
 public:
  explicit OwnersRights(const Owner& owner);
  ~OwnersRights();
  OwnersRights(const OwnersRights&) = delete;
  OwnersRights& operator=(const OwnersRights&) = delete;

  bool Held() const { return held_; }

 private:
  void GiveBack();

  bool held_ = false;
  bool groups_taken_ = false;
  bool group_taken_ = false;
  bool user_taken_ = false;
  std::vector<gid_t> own_groups_;
  uid_t own_user_ = 0;
  gid_t own_group_ = 0;
};

// Whether files are now checked and made as the superuser's: the very case
// in which what is made in a user's folder must be given to that user.
bool WorkingAsSuperuser();

// Does `work` with the rights of whoever owns the way to `path`, where that
// is another user: the kernel then refuses whatever that user could not do,
// such as following a planted link to a file of the superuser's. None where
// those rights cannot be taken: then nothing there is touched at all. Only
// the superuser has rights to give up; anyone else works as always.
template <typename Work>
auto WithRightsOfTheWay(const std::string& path, Work work) -> std::optional<decltype(work())> {
  // Anyone else works with no more than their own rights already.
  if (!WorkingAsSuperuser()) return work();
  const std::optional<Owner> owner = ForeignOwner(path);
  if (!owner) return work();
  const OwnersRights rights(*owner);
  if (!rights.Held()) return std::nullopt;
  return work();
}

}  // namespace tarvila::files
