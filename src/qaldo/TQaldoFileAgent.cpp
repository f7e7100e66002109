/*
 * Moves label graphics and their index between the model and files on the gateway server. A save
 * or load first sets ServerPath from the virtual folder and file name; the virtual build, upload,
 * download and apply steps then work on that path. The index agent passes its text through
 * Content, while the label graphic agent hands the graphic's own bitmap to the command and leaves
 * Content unused. When a project's graphics are loaded, the index comes first, because it adds the
 * graphics and supplies the file names from which their own server paths are made.
 */
#include "qaldo/TQaldoFileAgent.h"

#include <vector>

#include "kel_common/Kel_Strings.h"
#include "qaldo/TLbxGraphic.h"
#include "qaldo/TQaldoWorkSpace.h"
#include "qaldo/commands/TqdcFile.h"

namespace {

const char* const IndexFileSuffix = "-LBXD-index.txt";
const char* const GraphicFileInfix = "-LBXD-";
// The index agent's GetServerFolder in the header spells out this same folder; change both
// together, or the index and its bitmaps end up apart.
const char* const TagFolder = "tag\\";
// A label bitmap before its file gives it another size.
const int32_t LabelBitmapWidth = 62;
const int32_t LabelBitmapHeight = 16;

// The lines of a text ended by CR LF, LF or CR.
std::vector<std::string> TextLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      // The LF of a CR LF pair is skipped here, or each such pair would add an empty line:
      // "1,a\r\n2,b" gives "1,a" and "2,b".
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      lines.push_back(std::move(line));
      // A moved-from string has no guaranteed content, so it is emptied before the next line is
      // gathered.
      line.clear();
    } else {
      line += c;
    }
  }
  // Keeps a last line that has no line end; text that does end in one gains no empty line.
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

struct TIndexLine {
  int Identifier = 0;
  std::string Description;
  std::string FileName;
};

// Parts cut at commas, a run of commas counting as one and leading commas skipped; taken
// when something follows the identifier, that is no comment, and the identifier is above 0.
bool ReadIndexLine(std::string rest, TIndexLine& entry) {
  // Each SplitOff takes the front part and leaves the remainder in rest: "7,Logo,logo.bmp" gives
  // identifier 7, description "Logo" and file name "logo.bmp".
  std::string first = SplitOff(rest, ",");
  if (rest.empty() || rest.rfind("//", 0) == 0) return false;
  // Text that is no number becomes 0, so the test below refuses it along with zero and negative
  // identifiers.
  entry.Identifier = StrToIntDef(first, 0);
  if (entry.Identifier <= 0) return false;
  entry.Description = SplitOff(rest, ",");
  entry.FileName = SplitOff(rest, ",");
  return true;
}

}  // namespace

// --- TQaldoFileAgent

void TQaldoFileAgent::Initialise() {
  inherited::Initialise();
  Content.clear();
}

void TQaldoFileAgent::SaveWith(const TRequestList&) {
  ServerPath = GetServerFolder() + GetServerFileName();
  BuildContent();
  UploadContent();
}

void TQaldoFileAgent::LoadWith(const TRequestList&) {
  ServerPath = GetServerFolder() + GetServerFileName();
  // When the download reports false, the object keeps its present values.
  if (DownloadContent()) ApplyContent();
}

bool TQaldoFileAgent::UploadText(const std::string& path, const std::string& text) {
  TOwned<TqdcUpload> upload(New<TqdcUpload>(GetCommunicator()));
  upload->FileName = path;
  upload->Content = text;
  return upload->Execute() == TQaldoCommand::erCompleted;
}

bool TQaldoFileAgent::DownloadText(const std::string& path, std::string& text) {
  text.clear();
  TOwned<TqdcDownload> download(New<TqdcDownload>(GetCommunicator()));
  download->FileName = path;
  // Only a missing file is turned into false; any other exception goes on to the caller, with text
  // already emptied.
  try {
    if (download->Execute() != TQaldoCommand::erCompleted) return false;
  } catch (const EQaldoFileNotFound&) {
    return false;
  }
  text = download->Content;
  return true;
}

bool TQaldoFileAgent::DownloadContent() {
  // Read into a local first, so a failed download leaves the earlier Content in place.
  std::string text;
  if (!DownloadText(ServerPath, text)) return false;
  Content = std::move(text);
  return true;
}

// --- TQaldoGraphicObjectQaldoFileAgent

TQaldoGraphicObject* TQaldoGraphicObjectQaldoFileAgent::GetGraphicObject() {
  auto* object = dynamic_cast<TQaldoGraphicObject*>(Target);
  if (!object) throw EInvalidCast("Invalid class typecast");
  return object;
}

TBitmap* TQaldoGraphicObjectQaldoFileAgent::GetBitmap() {
  TGraphicObject* graphic = GetGraphicObject()->GetGraphic();
  KEL_ASSERT(graphic, "Graphic object has no graphic");
  return graphic->GetBitmap();
}

bool TQaldoGraphicObjectQaldoFileAgent::UploadBitmap(const std::string& path, TBitmap* bitmap) {
  TOwned<TqdcUploadBitmap> upload(New<TqdcUploadBitmap>(GetCommunicator()));
  upload->FileName = path;
  upload->Bitmap = bitmap;
  return upload->Execute() == TQaldoCommand::erCompleted;
}

bool TQaldoGraphicObjectQaldoFileAgent::DownloadBitmap(const std::string& path, TBitmap* bitmap) {
  TOwned<TqdcDownloadBitmap> download(New<TqdcDownloadBitmap>(GetCommunicator()));
  download->FileName = path;
  // The command fills the caller's bitmap directly, which leaves the label graphic agent nothing
  // to do in ApplyContent.
  download->Bitmap = bitmap;
  return download->Execute() == TQaldoCommand::erCompleted;
}

// --- TLbxGraphicQaldoFileAgent

TQaldoObject* TLbxGraphicQaldoFileAgent::GetProject() {
  auto* graphic = dynamic_cast<TLbxGraphic*>(GetGraphicObject());
  if (!graphic) return nullptr;
  TKeshObject* parent = graphic->GetParent();
  // The project class is obtained at run time and may be null, so it is tested before InheritsFrom
  // uses it.
  if (parent && QaldoProjectClass() && parent->InheritsFrom(QaldoProjectClass()))
    return dynamic_cast<TQaldoObject*>(parent);
  if (graphic->Collection)
    if (TProjectGraphics* graphics = graphic->Collection->GetProjectGraphics())
      return graphics->GetProject();
  return nullptr;
}

std::string TLbxGraphicQaldoFileAgent::GetServerFolder() { return GetProject() ? TagFolder : ""; }

std::string TLbxGraphicQaldoFileAgent::GetServerFileName() {
  // For a project tagged "Hall" and a file "logo.bmp" the name is "Hall-LBXD-logo.bmp"; without a
  // project it is "logo.bmp".
  TQaldoObject* project = GetProject();
  return (project ? project->GetTagName() + GraphicFileInfix : std::string()) +
         GetGraphicObject()->GetFileName();
}

bool TLbxGraphicQaldoFileAgent::UploadContent() { return UploadBitmap(ServerPath, GetBitmap()); }

bool TLbxGraphicQaldoFileAgent::DownloadContent() {
  TBitmap* bitmap = GetBitmap();
  // This happens before the outcome of the download is known, so a failure does not bring the
  // earlier size back.
  bitmap->SetSize(LabelBitmapWidth, LabelBitmapHeight);
  return DownloadBitmap(ServerPath, bitmap);
}

// --- TProjectGraphicsQaldoFileAgent

TProjectGraphics* TProjectGraphicsQaldoFileAgent::GetProjectGraphics() {
  auto* graphics = dynamic_cast<TProjectGraphics*>(Target);
  if (!graphics) throw EInvalidCast("Invalid class typecast");
  return graphics;
}

std::string TProjectGraphicsQaldoFileAgent::GetServerFileName() {
  TQaldoObject* project = GetProjectGraphics()->GetProject();
  return (project ? project->GetTagName() : std::string()) + IndexFileSuffix;
}

void TProjectGraphicsQaldoFileAgent::BuildContent() {
  Content.clear();
  TLbxGraphicCollection* graphics = GetProjectGraphics()->LbxGraphics;
  for (int i = 0; i < graphics->GetCount(); ++i) {
    TLbxGraphic* graphic = graphics->GetItem(i);
    // The field order must match ReadIndexLine, which also passes over identifiers of 0 or below
    // when the index is read back.
    Content += std::to_string(graphic->GetIdentifier()) + "," + graphic->GetDescription() + "," +
               graphic->GetFileName() + "\r\n";
  }
}

// Merges the index into the collection: known identifiers are updated, new ones are added, and
// graphics the index does not name stay.
void TProjectGraphicsQaldoFileAgent::ApplyContent() {
  TLbxGraphicCollection* graphics = GetProjectGraphics()->LbxGraphics;
  for (const std::string& line : TextLines(Content)) {
    TIndexLine entry;
    if (!ReadIndexLine(line, entry)) continue;
    TLbxGraphic* graphic = graphics->FindByIdentifier(entry.Identifier);
    if (!graphic) {
      graphic = graphics->AddGraphic();
      // Set at once, so that a later line with the same identifier finds this graphic and
      // overwrites its texts instead of adding another.
      graphic->SetIdentifier(entry.Identifier);
    }
    graphic->SetDescription(entry.Description);
    graphic->SetFileName(entry.FileName);
  }
}

void TProjectGraphicsQaldoFileAgent::LoadWith(const TRequestList& requests) {
  if (HasRequest("LBX_INDEX", requests)) inherited::LoadWith(requests);
  if (HasRequest("LBX_ITEMS", requests)) LoadItems();
}

void TProjectGraphicsQaldoFileAgent::LoadItems() {
  TLbxGraphicCollection* graphics = GetProjectGraphics()->LbxGraphics;
  // An exception that leaves one Load ends the loop, and the graphics after it are not loaded.
  for (int i = 0; i < graphics->GetCount(); ++i) graphics->GetItem(i)->Load();
}

void RegisterQaldoFileAgents() {
  TQaldoAgentFactory* factory = QaldoAgentFactory();
  KEL_ASSERT(factory, "Qaldo agent factory is not started");
  // LoadItems relies on this binding: each graphic's Load reaches its bitmap file through the
  // agent registered here.
  factory->RegisterAgent(TLbxGraphic::StaticClass(), TLbxGraphicQaldoFileAgent::StaticClass());
  factory->RegisterAgent(TProjectGraphics::StaticClass(),
                         TProjectGraphicsQaldoFileAgent::StaticClass());
}
