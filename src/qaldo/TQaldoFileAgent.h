// Agents that persist framework objects as files in the gateway server's file area rather
// than as database values: a save builds the file's content from the object and uploads
// it; a load downloads the file and applies it. A file the server does not have is nothing
// to apply. Deleting through a file agent removes no server file.
#pragma once

#include <string>

#include "qaldo/TQaldoAgent.h"

class TBitmap;
class TLbxGraphic;
class TProjectGraphics;
class TQaldoGraphicObject;

class TQaldoFileAgent : public TQaldoAgent {
  KEL_CLASS(TQaldoFileAgent, TQaldoAgent)
 public:
  using inherited::inherited;

  // Folder and file name of the last save or load.
  std::string ServerPath;
  std::string Content;

  // Folder, then file name; build; upload. Failures arrive as exceptions.
  void SaveWith(const TRequestList& requests) override;
  void Delete() override {}
  // Folder, then file name; apply what was downloaded, when the server has the file.
  void LoadWith(const TRequestList& requests) override;

  // True when the upload completed.
  bool UploadText(const std::string& path, const std::string& text);
  // True with the file's content; false when the server has no such file.
  bool DownloadText(const std::string& path, std::string& text);

  virtual std::string GetServerFolder() { return {}; }
  virtual std::string GetServerFileName() { return {}; }
  virtual void BuildContent() { Content.clear(); }
  virtual void ApplyContent() {}
  virtual bool UploadContent() { return UploadText(ServerPath, Content); }
  virtual bool DownloadContent();

 protected:
  void Initialise() override;
};

// A graphic object's bitmap travels as a BMP file of its own.
class TQaldoGraphicObjectQaldoFileAgent : public TQaldoFileAgent {
  KEL_CLASS(TQaldoGraphicObjectQaldoFileAgent, TQaldoFileAgent)
 public:
  using inherited::inherited;

  // The agent's object; raises EInvalidCast for an object of another class.
  TQaldoGraphicObject* GetGraphicObject();
  // The bitmap of the object's graphic.
  TBitmap* GetBitmap();
  // True when completed; failures, a missing file included, reach the caller.
  bool UploadBitmap(const std::string& path, TBitmap* bitmap);
  bool DownloadBitmap(const std::string& path, TBitmap* bitmap);
};

// A label graphic: "tag\<project>-LBXD-<file name>", or the bare file name outside a project.
class TLbxGraphicQaldoFileAgent : public TQaldoGraphicObjectQaldoFileAgent {
  KEL_CLASS(TLbxGraphicQaldoFileAgent, TQaldoGraphicObjectQaldoFileAgent)
 public:
  using inherited::inherited;

  // The graphic's parent when that is a project, else the project of the graphics object
  // whose collection holds the graphic; none otherwise.
  TQaldoObject* GetProject();

  std::string GetServerFolder() override;
  std::string GetServerFileName() override;
  // The bitmap travels by itself.
  void BuildContent() override {}
  void ApplyContent() override {}
  bool UploadContent() override;
  // The bitmap is made 62 x 16 first; the file then gives it its own size.
  bool DownloadContent() override;
};

// The index of a project's label graphics: "tag\<project>-LBXD-index.txt", one line per
// graphic: identifier, description and file name separated by commas.
class TProjectGraphicsQaldoFileAgent : public TQaldoFileAgent {
  KEL_CLASS(TProjectGraphicsQaldoFileAgent, TQaldoFileAgent)
 public:
  using inherited::inherited;

  // "LBX_INDEX" reads the index, "LBX_ITEMS" every graphic, in that order.
  void LoadWith(const TRequestList& requests) override;
  // A plain load of every graphic through its own agent.
  void LoadItems();

  std::string GetServerFolder() override { return "tag\\"; }
  std::string GetServerFileName() override;
  void BuildContent() override;
  void ApplyContent() override;

 private:
  TProjectGraphics* GetProjectGraphics();
};

// Binds the file agents' object classes in the gateway agent factory (made before).
void RegisterQaldoFileAgents();
