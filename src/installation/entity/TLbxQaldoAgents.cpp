/*
 * Carries the label data of a bus project to the gateway in two ways. Network languages and label
 * tags are written as values into the project held there, followed by a save of that project;
 * label flavours and label languages go out as label commands addressed to a group or to one of
 * its levels. A save arrives in an agent's SaveWith as a list of requests, and the verbs in it
 * decide what is sent. InitialiseLbxAgents ties the classes to their agents and has to run before
 * such a save, once the agent factory exists.
 */
#include "installation/entity/TLbxQaldoAgents.h"

#include <functional>
#include <string>

#include "installation/entity/TZarnApplication.h"
#include "installation/entity/TZarnInstallation.h"
#include "installation/entity/TZarnNetwork.h"
#include "installation/entity/ZarnAgentCommands.h"
#include "installation/entity/ZarnReadBack.h"
#include "qaldo/TQaldoCommunicator.h"
#include "qaldo/TQaldoWorkSpace.h"
#include "qaldo/commands/TqdcGet.h"

namespace {

// Label type fields of the application label command.
const char* const TypeText = "TEXT";
// Compared with the type text of a tag and also sent as the label's type field, so the spelling
// serves both uses.
const char* const TypeIcon = "ICON";
// A flavour of this type is sent twice, first as DYNAMIC with its bitmap and then as ICON with the
// bare tag value.
const char* const TypeDynamic = "DYNAMIC";
// An empty text label is sent as these two fields instead.
const char* const EmptyTextType = "0";
const char* const EmptyTextValue = "10";
// A dynamic label's bitmap is 16 rows high; the field after the height is fixed too.
const char* const DynamicHeightAndMode = "16 10";

// The item (a "Language" or a "TagLbx") added whole into the folder ("Languages" or
// "TagsLbx") under the owner's path, the folder made first where the gateway holds none: the
// values the writes give it make it what it is. Where a write is refused, left unanswered or
// cut by the lost link, the half item is taken off the gateway (at once, or once the link
// stands again) and its OID is a placeholder again: no other save finds it and takes it as
// written.
void AddWholeInFolder(TQaldoAgent& agent, TQaldoObject* owner, const std::string& folder,
                      const std::string& item, const std::function<void()>& writes) {
  const std::string ownerPath = owner->GetObjectPath();
  // Asking first keeps a second folder of the same name from being added when the owner already
  // has one.
  if (!agent.DbValueExists(ownerPath, folder)) agent.DbAddObject(ownerPath, folder, false);
  AddWholeOrTakeInTheirs(agent, owner, ownerPath + "/" + folder, item, writes);
}

// Puts the text in double quotes and a backslash before each quote inside it: 5" pipe is sent as
// "5\" pipe".
std::string EscapedQuotedText(const std::string& text) {
  std::string out = "\"";
  for (char ch : text) {
    if (ch == '"') out += '\\';
    out += ch;
  }
  return out + "\"";
}

// A missing language and a language without a type give the same field, the number for no
// language, so the command's language field is not left empty.
std::string LanguageField(TGroupLanguage* language) {
  TLanguageType* type = language ? language->GetLanguageType() : nullptr;
  return std::to_string(type ? type->GetIdentifier() : NoLanguageIdentifier);
}

}  // namespace

// Level stays null when the label belongs to the group itself. Null or an object of another class
// gives an empty target, and callers test Group alone, which also covers a level that has no
// group.
TLabelTarget LabelTargetOf(TQaldoObject* groupOrLevel) {
  if (auto* group = dynamic_cast<TZarnGroup*>(groupOrLevel)) return {group, nullptr};
  if (auto* level = dynamic_cast<TLevel*>(groupOrLevel)) return {level->GetGroup(), level};
  return {};
}

// --- TNetworkLanguageTypeQaldoAgent

void TNetworkLanguageTypeQaldoAgent::SaveWith(const TRequestList& requests) {
  auto* entry = dynamic_cast<TNetworkLanguageType*>(GetGatewayObject());
  KEL_ASSERT(entry, "The network language agent serves network language entries");
  TZarnNetwork* network = entry->GetNetwork();
  KEL_ASSERT(network, "The language entry belongs to no network");
  // One set of writes serves both a new and an existing entry. It captures locals by reference, so
  // it must not be kept beyond this call.
  auto writes = [&] {
    WriteServerValue("ID", std::to_string(entry->GetID()), true);
    WriteServerValue("TagValue", entry->GetTagValue(), true);
  };
  // A placeholder OID means the gateway does not hold the entry yet, so it is added even when the
  // request does not ask for it.
  if (HasRequest("CreateNetworkLanguageType", requests) || entry->HasPlaceholderOid()) {
    ActivateProject(network);
    AddWholeInFolder(*this, network, "Languages", "Language", writes);
  } else {
    writes();
  }
  // Comes after the values in both branches, so that the saved project contains them.
  SaveProjectOfNetwork(network);
}

void TNetworkLanguageTypeQaldoAgent::Delete() {
  // An entry the server never held has nothing to delete there; asking would only be refused.
  if (GetGatewayObject()->HasPlaceholderOid()) return;
  DeleteThenSaveProject(*this, true);
}

// --- TGroupTagLbxQaldoAgent

void TGroupTagLbxQaldoAgent::SaveWith(const TRequestList& requests) {
  auto* tag = dynamic_cast<TGroupTagLbx*>(GetGatewayObject());
  KEL_ASSERT(tag, "The label tag agent serves label tags");
  // A tag in a collection belongs to the object that holds the collection, any other tag to its
  // parent. The owner is null if that is no TQaldoObject, and then no add is tried below, since it
  // needs the owner's path.
  auto* owner = dynamic_cast<TQaldoObject*>(tag->Collection ? tag->Collection->GetKeshObject()
                                                            : tag->GetParent());
  TZarnNetwork* network = owner ? NetworkOf(owner) : nullptr;
  auto writes = [&] {
    WriteServerValue("LanguageID", tag->LanguageID->GetAsString(), true);
    WriteServerValue("FlavourID", tag->FlavourID->GetAsString(), true);
    WriteServerValue("TagType", tag->GetTagType(), true);
    WriteServerValue("TagValue", tag->GetTagValue(), true);
  };
  if ((HasRequest("CreateGroupLanguageLbxTag", requests) || tag->HasPlaceholderOid()) && owner) {
    ActivateProject(network);
    // For a new tag the project is saved twice, here ahead of the four values and again at the
    // end. An existing tag gets the last save only.
    AddWholeInFolder(*this, owner, "TagsLbx", "TagLbx", [&] {
      SaveProjectOfNetwork(network);
      writes();
    });
  } else {
    writes();
  }
  SaveProjectOfNetwork(network);
}

void TGroupTagLbxQaldoAgent::Delete() { DeleteThenSaveProject(*this, true); }

// --- TGroupLanguageFlavourQaldoAgent

std::string TGroupLanguageFlavourQaldoAgent::ValueField(const std::string& typeField,
                                                        TGroupLanguageFlavour* flavour) {
  // A flavour without a tag counts as one with an empty value.
  TLanguageTag* tag = flavour->GetLanguageTag();
  const std::string value = tag ? tag->GetTagValue() : std::string();
  if (typeField == TypeIcon) return value;
  // With the value 5 and a width of 64 the field reads "5 64 16 10 " followed by the bitmap data.
  if (typeField == TypeDynamic)
    return value + " " + std::to_string(flavour->LabelPixelWidth) + " " + DynamicHeightAndMode +
           " " + flavour->GetDynamicDataText();
  // Every type other than the two above is sent as quoted text.
  return EscapedQuotedText(value);
}

void TGroupLanguageFlavourQaldoAgent::SaveWith(const TRequestList& requests) {
  auto* flavour = dynamic_cast<TGroupLanguageFlavour*>(GetGatewayObject());
  KEL_ASSERT(flavour, "The label flavour agent serves label flavours");
  // Without this verb nothing is sent, and no values are written to the project either.
  if (!HasRequest("SaveLbxLabel", requests)) return;
  TGroupLanguage* language = flavour->GetGroupLanguage();
  const TLabelTarget target = LabelTargetOf(language ? language->GetOwnerGroupOrLevel() : nullptr);
  if (!target.Group) return;
  const int32_t number = flavour->GetFlavour();
  // Flavours count from 1 here but from 0 in the command: 1 is sent as F0 and 4 as F3.
  KEL_ASSERT(number >= 1 && number <= 4, "Invalid Flavour value");
  TLanguageTag* tag = flavour->GetLanguageTag();
  // No tag means an empty text label, which takes the special pair of fields below.
  const std::string typeField = tag ? tag->GetTagTypeText() : std::string(TypeText);
  const std::string tagValue = tag ? tag->GetTagValue() : std::string();
  const std::string flavourField = "F" + std::to_string(number - 1);
  const std::string languageField = LanguageField(language);

  // The event port must not take the label's replies while it is sent.
  TQaldoCommunicator* communicator = GetCommunicator();
  // Remembers whether this call closes the port, so that a port found closed is not opened
  // afterwards.
  const bool paused = communicator && communicator->IsEventPortConnected();
  if (paused) communicator->DisconnectEventPort();
  try {
    if (typeField == TypeText && tagValue.empty()) {
      SendFlavour(target, languageField, flavourField, EmptyTextType, EmptyTextValue);
    } else {
      SendFlavour(target, languageField, flavourField, typeField, ValueField(typeField, flavour));
      if (typeField == TypeDynamic)
        SendFlavour(target, languageField, flavourField, TypeIcon, tagValue);
    }
  } catch (...) {
    // Opened again before the error goes on, or one failed label would leave the event port
    // closed.
    if (paused) communicator->ConnectEventPort();
    throw;
  }
  if (paused) communicator->ConnectEventPort();
}

void TGroupLanguageFlavourQaldoAgent::SendFlavour(const TLabelTarget& target,
                                                  const std::string& language,
                                                  const std::string& flavourField,
                                                  const std::string& typeField,
                                                  const std::string& valueField) {
  // Sends one label command. An error from it passes up to SaveWith, which opens the event port
  // again.
  TZarnApplication* application = target.Group->GetApplication();
  KEL_ASSERT(application, "The group belongs to no application");
  auto command = MakeCommand<TqdcApplicationLabel>(GetCommunicator());
  command->Target = GetApplicationKind(application);
  command->LabelField1 = LabelPath(application);
  command->LabelField2 = language;
  command->LabelField3 = LabelNumber(target.Group);
  command->LabelField4 = GetAddressOrDash(target.Level);
  command->LabelField5 = flavourField;
  command->LabelKind = typeField;
  command->LabelText = valueField;
  command->Execute();
}

// --- TGroupLanguageQaldoAgent

void TGroupLanguageQaldoAgent::SaveWith(const TRequestList& requests) {
  auto* language = dynamic_cast<TGroupLanguage*>(GetGatewayObject());
  KEL_ASSERT(language, "The label language agent serves label languages");
  const TLabelTarget target = LabelTargetOf(language->GetOwnerGroupOrLevel());
  if (!target.Group) return;
  struct TLanguageRequest {
    const char* Verb;
    std::string Language;
    const char* Type;
    const char* Value;
  };
  // Only the first row sends the label's own language; the other two put 0 in that field.
  const TLanguageRequest table[] = {
      {"SaveLbxLanguage", LanguageField(language), "SET_LANGUAGE", ""},
      {"ClearGroupLanguageLbxTag", "0", "8", "26"},
      {"EraseGroupLanguageEEPROM", "0", "8", "27"},
  };
  // The table's order decides, not the order of the requests. One command is sent per save: with
  // both SaveLbxLanguage and ClearGroupLanguageLbxTag asked for, only the language is set.
  for (const TLanguageRequest& row : table) {
    if (!HasRequest(row.Verb, requests)) continue;
    TZarnApplication* application = target.Group->GetApplication();
    KEL_ASSERT(application, "The group belongs to no application");
    SendLabel(GetApplicationKind(application), LabelPath(application), row.Language,
              LabelNumber(target.Group), GetAddressOrDash(target.Level), row.Type, row.Value);
    return;
  }
}

void InitialiseLbxAgents() {
  TQaldoAgentFactory* factory = QaldoAgentFactory();
  KEL_ASSERT(factory, "The bus model's agent factory has not been made");
  factory->RegisterAgent(TNetworkLanguageType::StaticClass(),
                         TNetworkLanguageTypeQaldoAgent::StaticClass());
  // The verbs are plain strings and must be spelled as in the HasRequest tests above; the compiler
  // would not notice a difference.
  factory->RegisterVerb("CreateNetworkLanguageType");
  factory->RegisterAgent(TGroupTagLbx::StaticClass(), TGroupTagLbxQaldoAgent::StaticClass());
  factory->RegisterVerb("CreateGroupLanguageLbxTag");
  factory->RegisterAgent(TGroupLanguageFlavour::StaticClass(),
                         TGroupLanguageFlavourQaldoAgent::StaticClass());
  factory->RegisterVerb("SaveLbxLabel");
  factory->RegisterAgent(TGroupLanguage::StaticClass(), TGroupLanguageQaldoAgent::StaticClass());
  factory->RegisterVerb("SaveLbxLanguage");
  factory->RegisterVerb("ClearGroupLanguageLbxTag");
  factory->RegisterVerb("EraseGroupLanguageEEPROM");
}

// Does nothing for a null network or one without a project, so callers need not check first.
void ActivateProject(TZarnNetwork* network) {
  if (TProject* project = network ? network->GetProject() : nullptr)
    project->LoadWith({"SetActive"});
}
