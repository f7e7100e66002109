/*
 * Turns request words on a project or an installation into server commands, and brings the answers
 * back into the model. Each agent tests its verbs in a fixed order, whatever their order in the
 * list. Commands for a project carry the name read from its Address, so the moment at which
 * Address or Target changes decides which server project is meant. Changes made in the project
 * database go in after activation and before the project save. Reading networks passes the
 * server's XML through a tag conversion, then loads it over the project object.
 */
#include "installation/entity/TProjectQaldoAgent.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <utility>

#include "installation/entity/TZarnApplication.h"
#include "installation/entity/TZarnInstallation.h"
#include "installation/entity/TZarnNetwork.h"
#include "installation/entity/TZarnNetworkQaldoAgent.h"
#include "installation/entity/ZarnAgentCommands.h"
#include "installation/entity/TZarnUnit.h"
#include "installation/entity/ZarnAgentSupport.h"
#include "kel_common/Kel_Strings.h"
#include "keshxml/Kel_ObjectXML.h"
#include "qaldo/QaldoAwaitedAnswers.h"
#include "qaldo/QaldoExceptions.h"
#include "qaldo/TQaldoWorkSpace.h"
#include "qaldo/commands/TqdcDB.h"
#include "qaldo/commands/TqdcNet.h"
#include "qaldo/commands/TqdcProject.h"

namespace {

// A project load may take very long on a large project.
constexpr uint32_t ProjectLoadTimeOut = 2000000;
constexpr uint32_t ProjectDirTimeOut = 2000;
constexpr uint32_t MarkTimeOut = 20000;

// The command comes back addressed but not run, so a caller can still set its time-out or new
// name, and can read its result code afterwards.
template <class C>
TOwned<C> MakeProjectCommand(TQaldoCommunicator* communicator, const std::string& name) {
  TOwned<C> command = MakeCommand<C>(communicator);
  command->ProjectName = name;
  return command;
}

// Only the result is turned into a bool: an exception thrown by Execute passes through to the
// caller.
bool Completed(TQaldoCommand& command) { return command.Execute() == TQaldoCommand::erCompleted; }

// Runs the command; any failure is swallowed.
void RunQuietly(TQaldoCommand& command) {
  try {
    command.Execute();
  } catch (const std::exception&) {}
}

// The wrapper tags of the conversion, by whole tag. Views: every tag of a large project is
// held against each of them, and a view of another length is passed over at once.
const std::pair<std::string_view, std::string_view> WrappedTags[] = {
    {"<Network>", "<Networks><Network>"},
    {"</Network>", "</Network></Networks>"},
    {"<Application>", "<Applications><Application>"},
    {"</Application>", "</Application></Applications>"},
    {"<Group>", "<Groups><Group>"},
    {"</Group>", "</Group></Groups>"},
    {"</Level>", "</Level></Levels>"},
    {"<Unit>", "<Units><Unit>"},
    {"</Unit>", "</Unit></Units>"},
    {"<NetVar>", "<NetVars><NetVar>"},
    {"</NetVar>", "</NetVar></NetVars>"},
    {"<Output>", "<Outputs><Output>"},
    {"</Output>", "</Output></Outputs>"},
    {"<Device>", "<Devices><Device>"},
    {"</Device>", "</Device></Devices>"},
    {"<Channel>", "<Channels><Channel>"},
    {"</Channel>", "</Channel></Channels>"},
};

}  // namespace

// One pass copies the text between tags and swaps the tags that need a wrapper.
// "<Project><Config>a</Config><Unit>x</Unit></Project>" is first cut to
// "<Project><<Unit>x</Unit></Project>" and comes out as
// "<Project><Units><Unit>x</Unit></Units></Project>".
std::string ConvertProjectXML(const std::string& reply) {
  std::string_view text = reply;
  std::string withoutConfig;
  const size_t config = text.find("<Config>");
  // Without an opening tag, or without a closing one after it, configEnd is npos and nothing is
  // cut out.
  const size_t configEnd = config == std::string::npos ? config : text.find("</Config>", config);
  if (configEnd != std::string::npos) {
    // Its opening bracket stays and joins the text after the block.
    constexpr std::string_view configClose = "</Config>";
    withoutConfig.reserve(text.size());
    withoutConfig.append(text.substr(0, config + 1))
        .append(text.substr(configEnd + configClose.size()));
    text = withoutConfig;
  }

  std::string out;
  // Wrapping makes the text longer; half as much again is set aside to spare most reallocations of
  // a large project.
  out.reserve(text.size() + text.size() / 2);
  size_t at = 0;
  while (at < text.size()) {
    size_t open = text.find('<', at);
    // With no further bracket, open is npos and substr stops at the end of the text, so the
    // trailing text is still copied before the loop ends.
    out.append(text.substr(at, open - at));
    if (open == std::string_view::npos) break;
    // A tag never closed is dropped; an opening bracket inside a tag starts the tag afresh.
    const size_t close = text.find('>', open);
    if (close == std::string_view::npos) break;
    // Moves open to the last bracket before close. This is what absorbs the bracket left over from
    // the cut configuration: "<<Unit>" is read as "<Unit>". A search that finds nothing gives
    // npos, which is never below close, and ends the loop.
    for (size_t inner; (inner = text.find('<', open + 1)) < close;) open = inner;
    const std::string_view tag = text.substr(open, close + 1 - open);
    at = close + 1;
    // Assignment, not appending: whatever came before the project element, such as a reply header,
    // is thrown away here.
    if (tag == "<Project>") {
      out = tag;
      continue;
    }
    // Anything after the project's end tag is left out.
    if (tag == "</Project>") {
      out += tag;
      break;
    }
    auto wrapped = std::find_if(std::begin(WrappedTags), std::end(WrappedTags),
                                [&](const auto& pair) { return pair.first == tag; });
    // The table matches whole tags only, so tags that carry attributes are told by their beginning
    // instead. A level's opening tag gets its "<Levels>" here, while its end tag comes from the
    // table. A program block is wrapped on both sides at once, as one tag.
    if (wrapped != std::end(WrappedTags))
      out += wrapped->second;
    else if (tag.starts_with("<Level Value="))
      out.append("<Levels>").append(tag);
    else if (tag.starts_with("<ProgramBlock"))
      out.append("<ProgramBlocks>").append(tag).append("</ProgramBlocks>");
    else
      out += tag;
  }
  // Looked for, not tested byte by byte: the bytes are rare and the text is long.
  for (size_t i = out.find('\xff', 1); i != std::string::npos; i = out.find('\xff', i + 1))
    out[i] = ' ';
  return out;
}

// --- TProjectQaldoAgent

TProject* TProjectQaldoAgent::GetProject() {
  auto* project = dynamic_cast<TProject*>(Target);
  KEL_ASSERT(project, "The project agent serves projects");
  return project;
}

// Read afresh at every call. A change of Address, or of Target as in CopyProject, changes the
// project that the next command names.
std::string TProjectQaldoAgent::Name() { return GetProject()->Address->GetAsString(); }

void TProjectQaldoAgent::LoadWith(const TRequestList& requests) {
  TQaldoAgent::LoadWith(requests);
  if (HasRequest("ProjectStart", requests)) StartProject();
  if (HasRequest("ProjectLoad", requests)) {
    auto command = MakeProjectCommand<TqdcProjectLoad>(GetCommunicator(), Name());
    command->TimeOut = ProjectLoadTimeOut;
    command->Execute();
  }
  if (HasRequest("ProjectClose", requests))
    MakeProjectCommand<TqdcProjectClose>(GetCommunicator(), Name())->Execute();
  if (HasRequest("ProjectStop", requests)) StopProject();
  if (HasRequest("SetActive", requests)) ActivateProject();
  if (HasRequest("Networks", requests)) {
    // The return below also passes over "NetLoadDB", which is tested last.
    TProject* project = GetProject();
    // Networks read once are not read again, and the rest of the list is not run.
    if (project->NetworksLoaded) return;
    ActivateProject();
    LoadNetworks();
    project->NetworksLoaded = true;
  }
  if (HasRequest("NetLoadDB", requests)) MakeCommand<TqdcNetLoadDB>(GetCommunicator())->Execute();
}

void TProjectQaldoAgent::SaveWith(const TRequestList& requests) {
  if (HasRequest("ProjectSave", requests)) SaveProject();
  if (HasRequest("ProjectCreate", requests)) CreateProject();
  if (HasRequest("ProjectRename", requests)) RenameProject();
  if (HasRequest("ProjectCopy", requests)) CopyProject(requests);
  if (HasRequest("TransformProject", requests)) UpgradeProject();
}

void TProjectQaldoAgent::Delete() { DeleteProject(); }

void TProjectQaldoAgent::StartProject() {
  // Both commands share one try: when the first throws, the database load is not sent, and the
  // caller hears of neither failure.
  try {
    MakeProjectCommand<TqdcProjectUse>(GetCommunicator(), Name())->Execute();
    MakeCommand<TqdcNetLoadDB>(GetCommunicator())->Execute();
  } catch (const std::exception&) {}
}

void TProjectQaldoAgent::ActivateProject() {
  TProject* project = GetProject();
  // The load is sent only for a project not marked active, but the use command goes out every
  // time, since another project may have been used in between. Only a completed use marks the
  // project active.
  if (!project->GetActive()) {
    auto load = MakeProjectCommand<TqdcProjectLoad>(GetCommunicator(), Name());
    load->TimeOut = ProjectLoadTimeOut;
    load->Execute();
  }
  if (Completed(*MakeProjectCommand<TqdcProjectUse>(GetCommunicator(), Name())))
    project->SetActive(true);
}

void TProjectQaldoAgent::StopProject() {
  // The call for each network comes before the stop and outside the try, so an exception from it
  // reaches the caller and the stop is not sent.
  TProject* project = GetProject();
  for (int i = 0; i < project->Networks->GetCount(); ++i)
    ExpectFoundUnitsFree(project->Networks->NetworkAt(i));
  // A stop that failed leaves the networks as the server still runs them.
  try {
    MakeProjectCommand<TqdcProjectStop>(GetCommunicator(), Name())->Execute();
    for (int i = 0; i < project->Networks->GetCount(); ++i) {
      // The model is brought to the closed state by hand once the stop has gone through. Changed
      // comes last, so that whoever it tells finds all the fields already set.
      TZarnNetwork* network = project->Networks->NetworkAt(i);
      network->PhysicalUnits->Clear();
      network->ClearStateFlag();
      network->SetStatus(InterfaceStateClosed);
      network->RunStateAnswered(InterfaceStateClosed);
      network->SetNetFailMessage("");
      network->Changed();
    }
  } catch (const std::exception&) {}
}

void TProjectQaldoAgent::SaveProject() {
  auto save = MakeProjectCommand<TqdcProjectSave>(GetCommunicator(), Name());
  if (ExecuteTellingReply(*save) != TQaldoCommand::erCompleted)
    throw EQaldoAgent("Failed to Save Project");
}

void TProjectQaldoAgent::CreateProject() {
  auto command = MakeProjectCommand<TqdcProjectNew>(GetCommunicator(), Name());
  // The result code is looked at after the command has run. A name already taken gets its own
  // exception type, and only a completed creation is followed by a save.
  const bool completed = Completed(*command);
  if (command->ResultCode == qrcExists) throw EProjectAlreadyExists("Project already exists");
  if (completed) SaveProject();
}

void TProjectQaldoAgent::WriteProjectName(const std::string& name) {
  // For a project "Home" the path is "//Home/Installation/Project". LoadNetworks takes over the
  // names held there, so an old name left in the database would return to the model at the next
  // read.
  const std::string path = "//" + name + "/Installation/Project";
  DbSetValue(path, "TagName", name);
  DbSetValue(path, "Address", name);
}

void TProjectQaldoAgent::RenameProject() {
  TProject* project = GetProject();
  // A close the server refuses stops the rename before anything is renamed.
  MakeProjectCommand<TqdcProjectClose>(GetCommunicator(), Name())->Execute();
  // Makes ActivateProject below send a load under the new name, not just a use.
  project->SetActive(false);
  // Name() still gives the old name here; Address must not change before this command has run.
  auto rename = MakeProjectCommand<TqdcProjectRename>(GetCommunicator(), Name());
  rename->NewName = project->NewName;
  rename->Execute();
  // Thrown before the model's names change: the project keeps its old name and stays inactive
  // until it is activated again.
  if (rename->ResultCode == qrcExists) throw EProjectAlreadyExists("Project already exists");
  project->Address->SetAsString(project->NewName);
  project->TagName->SetAsString(project->NewName);
  ActivateProject();
  WriteProjectName(project->NewName);
  SaveProject();
}

void TProjectQaldoAgent::CopyProject(const TRequestList& requests) {
  // The list holds exactly the verb and the name of the copy, in that order.
  KEL_ASSERT(requests.size() == 2, "Incorrect parameter in CopyProject");
  const std::string copyName = requests[1];
  TProject* original = GetProject();
  auto copy = MakeProjectCommand<TqdcProjectCopy>(GetCommunicator(), Name());
  copy->NewName = copyName;
  copy->Execute();
  if (copy->ResultCode == qrcExists) throw EProjectAlreadyExists("Project already exists");
  TZarnInstallation* installation = original->GetInstallation();
  KEL_ASSERT(installation, "A project is copied within its installation");
  TProject* made = installation->Projects->CreateProject();
  // Address has to be set before Target is switched, because ActivateProject and SaveProject take
  // the name from it.
  made->Address->SetAsString(copyName);
  made->TagName->SetAsString(copyName);
  // The agent works on the copy and returns to its own project, also when that fails.
  Target = made;
  // The catch takes exceptions of every type, since an agent left pointing at the copy would send
  // its later commands to the wrong project.
  try {
    ActivateProject();
    WriteProjectName(copyName);
    SaveProject();
    MakeProjectCommand<TqdcProjectStop>(GetCommunicator(), copyName)->Execute();
    MakeProjectCommand<TqdcProjectClose>(GetCommunicator(), copyName)->Execute();
  } catch (...) {
    Target = original;
    throw;
  }
  Target = original;
}

void TProjectQaldoAgent::UpgradeProject() {
  TProject* project = GetProject();
  try {
    // A time-out counts as not transformed: nothing is activated or saved, and the project's State
    // stays as it was.
    bool transformed = false;
    try {
      transformed =
          Completed(*MakeProjectCommand<TqdcTransform>(GetCommunicator(), project->GetTagName()));
    } catch (const EQaldoCommandTimeOut&) {
      transformed = false;
    }
    if (transformed) {
      ActivateProject();
      SaveProject();
      project->State = psTransformed;
    }
  } catch (const ETransformProjectRequired&) {
    // Reached from the transform, the activation or the save alike. The state is recorded first,
    // then a new exception carries the tag name to the caller.
    project->State = psTransformRequired;
    throw ETransformProjectRequired("Transform required", project->GetTagName());
  }
}

void TProjectQaldoAgent::DeleteProject() {
  // Stop and close only prepare the deletion, and their failures are not told. The close is left
  // out when the stop threw; the delete is sent either way, and its result alone decides.
  bool stopped = true;
  try {
    MakeProjectCommand<TqdcProjectStop>(GetCommunicator(), Name())->Execute();
  } catch (const std::exception&) {
    stopped = false;
  }
  if (stopped) RunQuietly(*MakeProjectCommand<TqdcProjectClose>(GetCommunicator(), Name()));
  if (!Completed(*MakeProjectCommand<TqdcProjectDelete>(GetCommunicator(), Name())))
    throw EQaldoAgent("Could not delete Project");
}

void TProjectQaldoAgent::LoadNetworks() {
  TProject* project = GetProject();
  auto command = MakeCommand<TqdcDBGetXML>(GetCommunicator());
  command->Path = "//" + Name() + "/Installation/Project";
  if (Completed(*command)) {
    project->ReadOnConnection = command->AnsweredOn;
    // The server's project XML replaces what the project held, its name and state with it.
    const std::string name = Name();
    // The reply is read as the program's own files are: the document parser takes the
    // several megabytes of a large project in a fraction of the checking parser's time, and
    // repairs a character that XML does not allow instead of refusing the whole project.
    std::string text = ConvertProjectXML(WithoutWhatAwaitsAnswer(GetCommunicator(), command->Xml));
    LoadXMLTextInPlace(project, text);
    // A name given by the XML wins; the name kept from before the load only fills a gap, so that
    // later commands still have a project to address.
    if (project->Address->GetAsString().empty()) project->Address->SetAsString(name);
    if (project->GetTagName().empty()) project->TagName->SetAsString(name);
  }
  zarn_agent::TRefusals refusals;
  TZarnNetworkManager* networks = project->Networks;
  // The index moves on only past a network that is kept. With three networks and the second
  // refused, the third slides to index 1 and is tested there next.
  for (int i = 0; i < networks->GetCount();) {
    TZarnNetwork* network = networks->NetworkAt(i);
    // Every object of a network is named by its number: one no bus can have leaves it out.
    if (TakeBusObject(network, refusals))
      ++i;
    else
      networks->Delete(i);
  }
  // Set ahead of RaiseAny: should that throw over networks left out, the others stay and count as
  // loaded.
  project->NetworksLoaded = true;
  refusals.RaiseAny();
}

// --- TZarnInstallationQaldoAgent

void TZarnInstallationQaldoAgent::LoadWith(const TRequestList& requests) {
  TQaldoAgent::LoadWith(requests);
  if (HasRequest("Projects", requests)) LoadProjectList();
  if (HasRequest("ProjectsWithOpenNetworks", requests)) LoadProjectsWithOpenNetworks();
  if (HasRequest("InstallationLoadHostAttributes", requests)) LoadInstallationDetail();
  if (HasRequest("TestTimeOut", requests)) {
    auto mark = MakeCommand<TqdcMark>(GetCommunicator());
    mark->TimeOut = MarkTimeOut;
    mark->Execute();
  }
  KEL_ASSERT(!HasRequest("ServerVersion", requests),
             "Agent request for ServerVersion no longer supported");
}

bool TZarnInstallationQaldoAgent::LoadProjectList() {
  auto* installation = dynamic_cast<TZarnInstallation*>(Target);
  KEL_ASSERT(installation && installation->Projects, "No project list to fill");
  auto command = MakeCommand<TqdcProjectDir>(GetCommunicator());
  command->TimeOut = ProjectDirTimeOut;
  const bool completed = Completed(*command);
  // Called whether or not the command completed, while the old list is cleared only after a
  // completed answer.
  installation->Changed();
  if (!completed) return false;
  installation->Projects->Clear();
  for (const std::string& name : command->Projects) {
    TProject* project = installation->Projects->CreateProject();
    project->Address->SetAsString(name);
    project->TagName->SetAsString(name);
  }
  return true;
}

void TZarnInstallationQaldoAgent::LoadProjectsWithOpenNetworks() {
  auto* installation = dynamic_cast<TZarnInstallation*>(Target);
  auto command = MakeCommand<TqdcNetListAll>(GetCommunicator());
  if (!Completed(*command)) return;
  installation->ProjectsWithOpenNetworks->Clear();
  for (const std::string& line : command->NetworkLines) {
    const std::string name = TokenAfter(line, "project=", "= ");
    const std::string state = TokenAfter(line, "interfaceState=", "= ");
    if (state != InterfaceStateRunning) continue;
    // The name is looked up among the projects already listed, so the project list has to be read
    // first; unknown names are passed over. The index test keeps a project with two running
    // networks from being entered twice.
    TProject* project = installation->Projects->FindByName(name);
    if (project && installation->ProjectsWithOpenNetworks->IndexOf(project) < 0)
      installation->ProjectsWithOpenNetworks->AddReference(project);
  }
}

void TZarnInstallationQaldoAgent::LoadInstallationDetail() {
  auto* installation = dynamic_cast<TZarnInstallation*>(Target);
  TProject* system = installation->FindSystemProject();
  if (!system) return;
  // The system project must be loaded and in use before its database is asked for the description.
  system->LoadWith({"ProjectStart", "SetActive"});
  auto command = MakeCommand<TqdcDBGetXML>(GetCommunicator());
  command->Path = "//system/Installation/InstallationDetail";
  command->Execute();
  const std::string& xml = command->Xml;
  const size_t start = xml.find("<I");
  const std::string endTag = "</InstallationDetail>";
  // The element is cut out from its opening bracket to the end of its closing tag. With start 40
  // and end 200, the 21 characters of the closing tag give a length of 200 + 21 - 40 = 181.
  // Without either tag the present description stays.
  const size_t end = start == std::string::npos ? start : xml.find(endTag, start);
  if (end == std::string::npos) return;
  installation->GetInstallationDetail()->SetAsXML(
      Trim(xml.substr(start, end + endTag.size() - start)));
}

void InitialiseProjectAgents() {
  TQaldoAgentFactory* factory = QaldoAgentFactory();
  // The factory has to exist before this registration runs.
  KEL_ASSERT(factory, "The bus model's agent factory has not been made");
  factory->RegisterAgent(TZarnInstallation::StaticClass(),
                         TZarnInstallationQaldoAgent::StaticClass());
  factory->RegisterVerb("Projects");
  factory->RegisterAgent(TProject::StaticClass(), TProjectQaldoAgent::StaticClass());
  factory->RegisterVerb("ProjectStatus");
}
