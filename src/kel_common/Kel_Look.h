// Looks: what the program does to show the installer what its peers hold (a tree filled, a node
// shown, a label or a help topic worked out, a dialog opened). While one stands, the program
// only reads: the gateway client refuses, before it leaves, every command that would change
// what the gateway holds (qaldo/TQaldoLook.h), whatever the look calls below. Looks nest; the
// innermost names the road. One thread (the program's) runs them.
#pragma once

#include <string>
#include <utility>

class TLook;

namespace kel::detail {
inline thread_local const TLook* InnermostLook = nullptr;
}  // namespace kel::detail

class TLook {
 public:
  explicit TLook(std::string what) : What(std::move(what)), Outer(kel::detail::InnermostLook) {
    kel::detail::InnermostLook = this;
  }
  ~TLook() { kel::detail::InnermostLook = Outer; }
  TLook(const TLook&) = delete;
  TLook& operator=(const TLook&) = delete;
  // The innermost look standing, or nullptr.
  static const TLook* Standing() { return kel::detail::InnermostLook; }
  const std::string What;

 private:
  const TLook* Outer;
};

// Inside a look, the writes the installer's own action asks for: what the action that looks
// makes by design (the standard applications of an expanded network), what he asked for by
// answering a question, or what finishes his earlier commands. The looks standing are lifted
// while it lasts.
class TInstallerWrites {
 public:
  TInstallerWrites() : Lifted(kel::detail::InnermostLook) { kel::detail::InnermostLook = nullptr; }
  ~TInstallerWrites() { kel::detail::InnermostLook = Lifted; }
  TInstallerWrites(const TInstallerWrites&) = delete;
  TInstallerWrites& operator=(const TInstallerWrites&) = delete;

 private:
  const TLook* Lifted;
};
