/*
 * Turns a mail message into MIME text and leaves it as an .eml draft on disk, where a desktop mail
 * program can pick it up. Send checks the addresses first, then builds headers, body and
 * attachments in memory, and creates the file only once that has worked, so a bad address or
 * unreadable attachment leaves nothing behind. The helpers above it each encode one kind of
 * content for 7-bit, line-limited mail. Mailer and SetMailer choose the process-wide mailer
 * through an atomic pointer, where null stands for the built-in one.
 */
#include "platform/Mail.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/Environment.h"
#include "platform/Process.h"

namespace plat {
namespace {

const char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const char kQuotedHex[] = "0123456789ABCDEF";
const char* const kCrLf = "\r\n";

// Packs three bytes into 24 bits and emits them as four 6-bit digits, with '=' where input ran
// out. A lone "M" (0x4D) gives the digits 19 and 16, hence "TQ==".
std::string Base64(const std::string& data) {
  std::string r;
  r.reserve((data.size() + 2) / 3 * 4);
  for (size_t i = 0; i < data.size(); i += 3) {
    uint32_t n = static_cast<uint8_t>(data[i]) << 16;
    if (i + 1 < data.size()) n |= static_cast<uint8_t>(data[i + 1]) << 8;
    if (i + 2 < data.size()) n |= static_cast<uint8_t>(data[i + 2]);
    r += kB64[(n >> 18) & 63];
    r += kB64[(n >> 12) & 63];
    r += i + 1 < data.size() ? kB64[(n >> 6) & 63] : '=';
    r += i + 2 < data.size() ? kB64[n & 63] : '=';
  }
  return r;
}

bool IsPlainHeaderText(const std::string& s) {
  for (unsigned char c : s)
    if (c < 0x20 || c >= 0x7F) return false;
  // Plain text holding "=?" could be taken for the start of an encoded word by the reader, so it
  // counts as not plain and gets encoded itself.
  return s.find("=?") == std::string::npos;
}

// Header text as it stands when plain ASCII, else as UTF-8 encoded words, each cut at
// character boundaries so that it stays within the line length.
std::string HeaderText(const std::string& s) {
  if (IsPlainHeaderText(s)) return s;
  std::string r;
  size_t i = 0;
  while (i < s.size()) {
    // 39 bytes become 52 Base64 characters, and the 12 characters of framing make 64, which still
    // fits on a line after "Subject: ". 39 is also a multiple of three, so a full piece needs no
    // padding.
    size_t end = std::min(s.size(), i + 39);
    while (end < s.size() && (static_cast<uint8_t>(s[end]) & 0xC0) == 0x80) --end;
    // The space after the line break marks a folded header line; readers drop it between two
    // encoded words, so the text joins up again.
    if (!r.empty()) r += "\r\n ";
    r += "=?UTF-8?B?" + Base64(s.substr(i, end - i)) + "?=";
    i = end;
  }
  return r;
}

// The name before an address: quoted when plain, so that commas and brackets stay in it.
std::string DisplayName(const std::string& name) {
  if (name.empty()) return {};
  // Encoded words are not decoded inside quotes, so this form stays unquoted.
  if (!IsPlainHeaderText(name)) return HeaderText(name) + " ";
  std::string r = "\"";
  for (char c : name) {
    if (c == '"' || c == '\\') r += '\\';
    r += c;
  }
  return r + "\" ";
}

// Body text as quoted-printable with CR LF line ends, which keeps the report readable in
// the file and safe in transit whatever its line lengths and characters.
std::string QuotedPrintable(const std::string& text) {
  std::string r;
  size_t lineLen = 0;
  auto put = [&](const std::string& piece) {
    // The limit of 75 leaves room for the "=" of a soft line break, making 76 at most. Each piece
    // arrives whole, so an escape such as "=3D" is never split across lines.
    if (lineLen + piece.size() > 75) {
      r += "=\r\n";
      lineLen = 0;
    }
    r += piece;
    lineLen += piece.size();
  };
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // LF and CR LF both end a line here; a CR on its own falls through and is written as "=0D".
    if (c == '\n' || (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
      if (c == '\r') ++i;
      r += kCrLf;
      lineLen = 0;
      continue;
    }
    // Blanks at the end of a line may be stripped in transit, so there a space is written as "=20"
    // and a tab as "=09".
    bool atLineEnd = i + 1 == text.size() || text[i + 1] == '\n' || text[i + 1] == '\r';
    if ((c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !atLineEnd)) {
      put(std::string(1, static_cast<char>(c)));
    } else {
      put(std::string{'=', kQuotedHex[c >> 4], kQuotedHex[c & 15]});
    }
  }
  return r;
}

// A file name parameter: quoted when plain, else in the UTF-8 form of extended parameters.
std::string FileNameParameter(const char* param, const std::string& name) {
  bool plain = IsPlainHeaderText(name) && name.find_first_of("\"\\") == std::string::npos;
  if (plain) return std::string(param) + "=\"" + name + "\"";
  std::string r = std::string(param) + "*=UTF-8''";
  // Works byte by byte, so a UTF-8 "é" becomes "%C3%A9".
  for (unsigned char c : name) {
    if (std::isalnum(c) || std::strchr("!#$&+-.^_`|~", c)) {
      r += static_cast<char>(c);
    } else {
      r += '%';
      r += kQuotedHex[c >> 4];
      r += kQuotedHex[c & 15];
    }
  }
  return r;
}

// Addresses joined for a header; false when one could break the header apart.
bool AddressList(const std::vector<std::string>& list, std::string& out) {
  out.clear();
  for (std::string a : list) {
    for (unsigned char c : a)
      if (c < 0x20 || c == 0x7F) return false;
    auto first = a.find_first_not_of(' ');
    // Blank entries are skipped, so a list of nothing but spaces yields an empty string, which
    // Send treats as no address.
    if (first == std::string::npos) continue;
    a = a.substr(first, a.find_last_not_of(' ') - first + 1);
    if (!out.empty()) out += ", ";
    out += a;
  }
  return true;
}

std::string DateHeader() {
  // Mail dates need English names whatever the locale, which strftime would not guarantee.
  static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::time_t now = std::time(nullptr);
  std::tm t{};
  ::localtime_r(&now, &t);
  // Offset from UTC in minutes, split into hours and minutes below with the sign taken apart: -210
  // prints as "-0330".
  long off = t.tm_gmtoff / 60;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld", days[t.tm_wday],
                t.tm_mday, months[t.tm_mon], t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec,
                off < 0 ? '-' : '+', std::labs(off) / 60, std::labs(off) % 60);
  return buf;
}

// Shared by all sends in the process; each takes one number for its boundary and another for its
// file name.
std::atomic<unsigned> Counter{0};
TEmlMailer DefaultMailer;
std::atomic<IMailer*> CurrentMailer{nullptr};

}  // namespace

TMailResult TEmlMailer::Send(const TMailMessage& m) {
  // Both results are reset first, so a failed Send never leaves the previous draft's path showing.
  LastFile.clear();
  LastError.clear();
  auto fail = [this](std::string why) {
    LastError = std::move(why);
    return TMailResult::Failure;
  };

  std::string to, cc, bcc, from;
  if (!AddressList(m.Recipients, to) || !AddressList(m.CopyTo, cc) ||
      !AddressList(m.BlindCopyTo, bcc) || !AddressList({m.FromAddress}, from))
    return fail("An address holds a line break");
  if (to.empty() && cc.empty() && bcc.empty()) return fail("The mail has no recipient");

  // "=_" cannot occur in the encoded parts: quoted-printable follows "=" with hex digits or a line
  // break, and Base64 has no underscore. No content can therefore be mistaken for a boundary.
  const std::string boundary =
      "=_olva_" + std::to_string(::getpid()) + "_" + std::to_string(++Counter);
  std::ostringstream eml;
  if (!from.empty()) eml << "From: " << DisplayName(m.FromName) << '<' << from << '>' << kCrLf;
  if (!to.empty()) eml << "To: " << to << kCrLf;
  if (!cc.empty()) eml << "Cc: " << cc << kCrLf;
  if (!bcc.empty()) eml << "Bcc: " << bcc << kCrLf;
  // X-Unsent asks mail programs that know it to open the file as an editable draft. The line break
  // after the body puts the next boundary at the start of a line.
  eml << "Subject: " << HeaderText(m.Subject) << kCrLf << "Date: " << DateHeader() << kCrLf
      << "X-Unsent: 1" << kCrLf << "MIME-Version: 1.0" << kCrLf
      << "Content-Type: multipart/mixed; boundary=\"" << boundary << '"' << kCrLf << kCrLf << "--"
      << boundary << kCrLf << "Content-Type: text/plain; charset=UTF-8" << kCrLf
      << "Content-Transfer-Encoding: quoted-printable" << kCrLf << kCrLf << QuotedPrintable(m.Body)
      << kCrLf;
  for (const auto& path : m.AttachedFiles) {
    std::error_code ec;
    std::ifstream in(path, std::ios::binary);
    // Opening a directory for reading can succeed on Linux, so the open stream alone does not
    // prove there is a file to attach.
    if (!std::filesystem::is_regular_file(path, ec) || !in.is_open())
      return fail("Cannot read the attachment " + path);
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string name = std::filesystem::path(path).filename().string();
    std::string b64 = Base64(data);
    eml << "--" << boundary << kCrLf << "Content-Type: application/octet-stream; "
        << FileNameParameter("name", name) << kCrLf << "Content-Disposition: attachment; "
        << FileNameParameter("filename", name) << kCrLf << "Content-Transfer-Encoding: base64"
        << kCrLf << kCrLf;
    // Base64 lines in mail may hold 76 characters at most. An empty attachment writes no lines
    // here but keeps its part and name.
    for (size_t i = 0; i < b64.size(); i += 76) eml << b64.substr(i, 76) << kCrLf;
  }
  eml << "--" << boundary << "--" << kCrLf;

  std::string folder = Folder.empty() ? TempFolder() : Folder;
  std::error_code ec;
  // The error code is not examined here; if the folder is still missing, the open below fails and
  // reports it.
  std::filesystem::create_directories(folder, ec);
  std::time_t now = std::time(nullptr);
  std::tm t{};
  ::localtime_r(&now, &t);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &t);
  std::string path = folder + "/mail-" + stamp + "-" + std::to_string(::getpid()) + "-" +
                     std::to_string(++Counter) + ".eml";
  // O_EXCL refuses an existing file instead of overwriting it, and mode 0600 keeps the report
  // readable by its owner only.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return fail("Cannot create " + path + ": " + std::strerror(errno));
  const std::string text = eml.str();
  size_t done = 0;
  int err = 0;
  // A write may take only part of the text or be interrupted by a signal, so the loop carries on
  // from what has been written.
  while (done < text.size() && !err) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n >= 0)
      done += static_cast<size_t>(n);
    else if (errno != EINTR)
      err = errno;
  }
  // Some write errors surface only at close, so it counts too, but an earlier error is kept as the
  // reason.
  if (::close(fd) != 0 && !err) err = errno;
  if (err) {
    ::unlink(path.c_str());
    return fail("Cannot write " + path + ": " + std::strerror(err));
  }
  LastFile = path;
  return TMailResult::Success;
}

void TEmlMailer::OpenDraft(const std::string& path) { StartDetached("xdg-open", {path}); }

IMailer& Mailer() {
  // Loaded once, so the null test and the returned reference agree even if SetMailer runs in
  // between.
  IMailer* m = CurrentMailer.load();
  return m ? *m : DefaultMailer;
}

// Only the pointer is stored, so the mailer must outlive its use here.
void SetMailer(IMailer* mailer) { CurrentMailer.store(mailer); }

}  // namespace plat
