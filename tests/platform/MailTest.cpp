/*
 * Sends mails through plat::TEmlMailer and reads the .eml file back with decoders kept here. One
 * test fills a mail with awkward characters and compares the decoded file with what went in; the
 * other sends inputs that must fail and checks that the folder stays empty. Parse finds the
 * boundary in the mail's headers and cuts the body there, using SplitEntity for the whole mail and
 * again for the parts. Bodies stay encoded until a test passes them to FromBase64 or
 * FromQuotedPrintable.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/Environment.h"
#include "platform/Mail.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using plat::TMailMessage;
using plat::TMailResult;

// Decoding written here from the mail standards, independently of the writer.
std::string FromBase64(const std::string& s) {
  // A character's position here is its 6-bit value: 'A' is 0, 'a' is 26, '0' is 52 and '/' is 63.
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  uint32_t acc = 0;
  int bits = 0;
  for (char c : s) {
    auto v = alphabet.find(c);
    if (v == std::string::npos) continue;  // padding and line breaks
    acc = (acc << 6) | static_cast<uint32_t>(v);
    bits += 6;
    // A byte leaves as soon as 8 bits are there. For "QQ==" the two values of 16 make 1040 in 12
    // bits; shifted right by 4 that is 65, 'A', and the 4 bits left over are dropped.
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((acc >> bits) & 0xFF);
    }
  }
  return out;
}

std::string FromQuotedPrintable(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '=') {
      out += s[i];
    } else if (s.compare(i + 1, 2, "\r\n") == 0) {
      // With the loop's own step this passes three characters, so the break adds nothing to the
      // text.
      i += 2;  // soft line break
    } else {
      // "=C3=BC" becomes the bytes C3 and BC, which together are the UTF-8 form of ü.
      out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
      i += 2;
    }
  }
  return out;
}

// Unfolds a header value and decodes its "=?UTF-8?B?...?=" words.
std::string DecodeHeader(std::string v) {
  std::string out;
  for (size_t i = 0; i < v.size();) {
    if (v.compare(i, 10, "=?UTF-8?B?") == 0) {
      // '?' is not in the Base64 alphabet, so the first "?=" after the prefix is the end of the
      // word.
      size_t end = v.find("?=", i + 10);
      out += FromBase64(v.substr(i + 10, end - i - 10));
      // The line break and space between two encoded words come from folding and are skipped, so
      // that the words join without a gap.
      i = end + 2;
      while (i < v.size() && (v[i] == '\r' || v[i] == '\n' || v[i] == ' ')) ++i;
    } else {
      out += v[i++];
    }
  }
  return out;
}

struct TParsed {
  std::map<std::string, std::string> Headers;  // of the whole mail
  // Headers and still encoded body of the parts, in the order of the mail.
  std::vector<std::pair<std::map<std::string, std::string>, std::string>> Parts;
};

// Cuts the text at its first empty line into headers and body. The text must have such a line, and
// a header line must hold ": ". A name that comes twice keeps its last value.
std::pair<std::map<std::string, std::string>, std::string> SplitEntity(const std::string& text) {
  std::map<std::string, std::string> headers;
  size_t end = text.find("\r\n\r\n");
  std::string last;
  std::istringstream lines(text.substr(0, end));
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == ' ') {
      // A line starting with a space continues the header before it. The line break is kept in the
      // value, for DecodeHeader to remove.
      headers[last] += "\r\n" + line;
    } else {
      auto colon = line.find(": ");
      last = line.substr(0, colon);
      headers[last] = line.substr(colon + 2);
    }
  }
  return {headers, text.substr(end + 4)};
}

TParsed Parse(const std::string& eml) {
  TParsed p;
  auto [headers, body] = SplitEntity(eml);
  p.Headers = headers;
  const std::string& type = headers["Content-Type"];
  auto q = type.find("boundary=\"");
  // The opening boundary=" is 10 characters long. In multipart/mixed; boundary="b1" it starts at
  // 17 and the closing quote is at 29, so 29 - 17 - 10 = 2 characters are taken, giving "--b1".
  std::string boundary = "--" + type.substr(q + 10, type.find('"', q + 10) - q - 10);
  size_t pos = body.find(boundary);
  // On every turn pos stands at the start of a delimiter. The one followed by "--" closes the mail
  // and ends the loop.
  while (body.compare(pos + boundary.size(), 2, "--") != 0) {
    size_t start = pos + boundary.size() + 2;
    // The line break before a delimiter belongs to the delimiter, so it is searched for with it
    // and left out of the part's body.
    size_t next = body.find("\r\n" + boundary, start);
    p.Parts.push_back(SplitEntity(body.substr(start, next - start)));
    pos = next + 2;
  }
  return p;
}

using Mail = TTempFolderTest;

}  // namespace

TEST_F(Mail, TheDraftCarriesRecipientsSubjectBodyAndAttachmentsUnchanged) {
  std::string binary;
  // Includes NUL, CR, LF and bytes above 127, which a text conversion on the way would damage.
  for (int i = 0; i < 256; ++i) binary += static_cast<char>(i);
  { std::ofstream(Dir + "/stack.txt", std::ios::binary) << binary; }
  { std::ofstream(Dir + "/Grüße.log", std::ios::binary) << "x"; }

  TMailMessage m;
  // The spaces around the second address must be gone in the To header.
  m.Recipients = {"support@quarvelco.example", " second@quarvelco.example "};
  m.CopyTo = {"copy@quarvelco.example"};
  m.FromName = "Olva, \"Support\"";
  m.FromAddress = "olva@quarvelco.example";
  m.Subject =
      "[EXCEPTION] Olva v2.3.4.17 (SPECIAL BUILD) — Fehler über Grüße, a subject long enough to "
      "fold";
  const std::string rule(80, '-');
  // Hard cases for quoted-printable: '=' signs, a space before a line end, a tab, a lone LF, a run
  // longer than a mail line and text that only looks like an encoded word.
  m.Body = rule + "\r\nUSER COMMENTS\r\n" + rule +
           "\r\nMemory Used (%)=42 trailing \r\nünïcode\tend\n" + std::string(200, 'x') +
           "\r\n=?UTF-8?B?notaword?=\r\n";
  m.AttachedFiles = {Dir + "/stack.txt", Dir + "/Grüße.log"};

  plat::TEmlMailer mailer(Dir + "/out");  // the folder is made when missing
  ASSERT_EQ(mailer.Send(m), TMailResult::Success) << mailer.LastError;
  ASSERT_EQ(fs::path(mailer.LastFile).parent_path(), fs::path(Dir + "/out"));
  ASSERT_EQ(fs::path(mailer.LastFile).extension(), ".eml");

  const std::string eml = ReadFile(mailer.LastFile);
  std::istringstream lines(eml);
  // getline leaves the CR on the line, so 77 stands for 76 characters of text.
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 77u) << line;

  TParsed p = Parse(eml);
  EXPECT_EQ(p.Headers["To"], "support@quarvelco.example, second@quarvelco.example");
  EXPECT_EQ(p.Headers["Cc"], "copy@quarvelco.example");
  EXPECT_EQ(p.Headers["From"], "\"Olva, \\\"Support\\\"\" <olva@quarvelco.example>");
  EXPECT_EQ(p.Headers["X-Unsent"], "1");
  EXPECT_EQ(DecodeHeader(p.Headers["Subject"]), m.Subject);
  ASSERT_EQ(p.Parts.size(), 3u);
  // Line ends of the body become CR LF, as mail wants them.
  std::string crlfBody = m.Body;
  crlfBody.replace(crlfBody.find("end\n"), 4, "end\r\n");
  EXPECT_EQ(FromQuotedPrintable(p.Parts[0].second), crlfBody);
  EXPECT_EQ(FromBase64(p.Parts[1].second), binary);
  EXPECT_NE(p.Parts[1].first["Content-Disposition"].find("filename=\"stack.txt\""),
            std::string::npos);
  EXPECT_NE(p.Parts[2].first["Content-Disposition"].find("filename*=UTF-8''Gr%C3%BC%C3%9Fe.log"),
            std::string::npos);
}

TEST_F(Mail, FailuresWriteNothing) {
  struct Case {
    const char* Why;
    std::vector<std::string> To;
    // The attachment rows have a good recipient, so only the file can make them fail.
    std::vector<std::string> Files;
  } const cases[] = {
      {"no recipient", {}, {}},
      {"blank recipient only", {"  "}, {}},
      {"header injection", {"a@b.example\r\nBcc: victim@c.example"}, {}},
      {"missing attachment", {"a@b.example"}, {"/no/such/file.txt"}},
      {"folder as attachment", {"a@b.example"}, {"/tmp"}},
  };
  // Writes straight into the test's own folder, so a file left by a failed Send shows in the
  // is_empty check below.
  plat::TEmlMailer mailer(Dir);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Why);
    TMailMessage m;
    m.Recipients = c.To;
    m.AttachedFiles = c.Files;
    EXPECT_EQ(mailer.Send(m), TMailResult::Failure);
    EXPECT_FALSE(mailer.LastError.empty());
  }
  EXPECT_TRUE(fs::is_empty(Dir));

  TMailMessage ok;
  ok.Recipients = {"a@b.example"};
  plat::TEmlMailer unwritable("/proc/no-such-folder");
  EXPECT_EQ(unwritable.Send(ok), TMailResult::Failure);
}
