/*
 * Turns words into audio and text, and strings them into phrases and voice-menu messages. A
 * library word gets its audio on first request, either as generated silence or from the archive
 * its library has chosen, and caches it until ReleaseAudio; a custom word hands out the recording
 * stored in the project instead. Phrases hold references to words found by OID in the owner's
 * workspace, and a menu item shows its phrase as its own text. The comparison functions order
 * words by library index and menu items by message ID.
 */
#include "olva/model/TdornFirmwareWord.h"

#include "olva/model/TdornFirmwareLibrary.h"
#include "kel_common/Kel_Strings.h"

// --- TdornFirmwareWord

void TdornFirmwareWord::Initialise() {
  inherited::Initialise();
  SetName("FirmwareWord");
  LibraryIndex = DeclareInteger("LibraryIndex");
  Word = DeclareString("Word");
  WordLibrary = DeclareReference("WordLibrary");
  ID = DeclareString("ID");
}

void TdornFirmwareWord::Finalise() {
  // The call is virtual: a plain word drops its cached audio, while a custom word does nothing and
  // its AudioData stays with the attribute.
  ReleaseAudio();
  inherited::Finalise();
}

TdornFirmwareLibrary* TdornFirmwareWord::GetWordLibrary() {
  return dynamic_cast<TdornFirmwareLibrary*>(WordLibrary->GetObject());
}

std::string TdornFirmwareWord::DoGetDisplayText() {
  std::string text = Word->GetAsString();
  return text.empty() ? "<Blank Word>" : text;
}

bool TdornFirmwareWord::IsPlaceholder() {
  std::string id = ID->GetAsString();
  // A word with an empty ID is no placeholder, so GetAudio goes to the archive for it.
  return !id.empty() && id[0] == '<';
}

TByteArray& TdornFirmwareWord::GetAudio() {
  if (Audio) return *Audio;
  // Cached only once it is whole: a read that failed must fail again when asked again, not
  // leave an empty recording behind that the compiler would send to the unit.
  auto audio = std::make_unique<TByteArray>();
  if (IsPlaceholder())
    GenerateSilence(*audio);
  else
    LoadLibraryAudio(*audio);
  Audio = std::move(audio);
  return *Audio;
}

void TdornFirmwareWord::ReleaseAudio() { Audio.reset(); }

void TdornFirmwareWord::GenerateSilence(TByteArray& stream) {
  std::string id = ID->GetAsString();
  size_t equals = id.find('=');
  // A placeholder without a number, such as a value spoken at run time, adds no samples, and
  // GetAudio caches the empty result.
  if (equals == std::string::npos) return;
  // Takes what lies between "=" and the closing ">". In "<SILENCE Duration=80>" the "=" is at
  // position 17 of 21 characters, so two characters from position 18 give "80", and 80 bytes of
  // value 128 follow.
  std::string count = Trim(id.substr(equals + 1, id.size() - equals - 2));
  int n = StrToInt(count);
  // The test also keeps a negative count from turning into a huge size in the cast.
  if (n > 0) stream.insert(stream.end(), static_cast<size_t>(n), 128);
}

// The path runs from word to library to its chosen archive, and both links must be set.
// ENoAudioSource from the archive passes through to the caller of GetAudio, so nothing is cached.
void TdornFirmwareWord::LoadLibraryAudio(TByteArray& stream) {
  TdornFirmwareLibrary* library = GetWordLibrary();
  KEL_ASSERT(library, "Word has no library");
  TdornFirmwareAudioLibrary* audioLibrary = library->GetAudioLibrary();
  KEL_ASSERT(audioLibrary, "Library has no Audio Library");
  audioLibrary->ExtractWordAudio(ID->GetAsString(), stream);
}

std::string TdornFirmwareWord::GetSpokenText() {
  static const char* const keypadPrompts[] = {
      "press_one",   "press_two",   "press_three", "press_four", "press_five", "press_six",
      "PRESS_SEVEN", "PRESS_EIGHT", "press_nine",  "press_zero", "press_star", "followed_by_hash"};
  std::string word = Word->GetAsString();
  // The silences are recognised by their Word text, but the keypad prompts below by their ID in
  // any case, so rewording a prompt keeps its line break. An ID "Press_Nine" with the text "press
  // nine" gives "press nine" and a line end.
  if (word == "<Silence>") return " ";
  if (word == "<Long Silence>") return "\r\n";
  std::string id = ID->GetAsString();
  for (const char* prompt : keypadPrompts)
    if (SameText(id, prompt)) return word + "\r\n";
  return word;
}

// --- TdornCustomWord

void TdornCustomWord::Initialise() {
  // Must come first: it declares the Word attribute that the lines below restrict.
  inherited::Initialise();
  SetName("CustomWord");
  Word->MaxLength = 60;
  Word->OnChanging = [](TKeshAttribute*, const std::string&, std::string& newValue, bool&) {
    // Raised while the change is still pending, so a blank text is refused instead of stored.
    if (newValue.empty())
      throw MakeDialogException<EKeshAttributeValidationException>(
          "Custom Word description cannot be blank");
  };
  AudioData = New<TBlobAttribute>(Attributes(), "AudioData");
}

std::string TdornCustomWord::DoGetDisplayText() {
  return "{" + inherited::DoGetDisplayText() + "}";
}

// --- TdornFirmwareWordCollection

TdornCustomWord* TdornFirmwareWordCollection::AddCustomWord() {
  // The word is made in the workspace of the collection's owner, so the collection must have an
  // owner before this is called.
  auto* word = New<TdornCustomWord>(GetKeshObject()->TCustomKeshObject::GetWorkSpace());
  Add(word);
  return word;
}

TKeshObject* TdornFirmwareWordCollection::AddNewForElement(const std::string& elementName) {
  if (SameText(elementName, "CustomWord")) return AddCustomWord();
  return AddItem();
}

// --- TdornFirmwareWordRefCollection

TdornFirmwareWordRefCollection::TdornFirmwareWordRefCollection(TCollectionManager* manager,
                                                               std::string name)
    : TKeshObjectReferenceCollection(manager, std::move(name)) {
  TagText = "Word";
  OnCustomSort = [](TKeshObject* a, TKeshObject* b, int& position) {
    auto* first = dynamic_cast<TdornFirmwareWord*>(a);
    auto* second = dynamic_cast<TdornFirmwareWord*>(b);
    // Index 12 against 5000 gives -4988, so 12 comes first; words still at -1 come before all
    // numbered ones. A pair with anything but words counts as equal.
    position =
        first && second ? first->LibraryIndex->GetValue() - second->LibraryIndex->GetValue() : 0;
  };
}

std::string TdornFirmwareWordRefCollection::GetPhraseText() {
  std::string text;
  for (int i = 0; i < GetCount(); ++i) {
    TKeshObject* word = GetItem(i);
    // Empty references are skipped. Display texts are used, so a custom word appears in braces:
    // "home" and a custom "Anna's room" give "home {Anna's room}".
    if (word) text += word->GetDisplayText() + " ";
  }
  return Trim(text);
}

bool TdornFirmwareWordRefCollection::AddWordByOid(const std::string& oid) {
  KEL_ASSERT(GetKeshObject(), "A phrase must have an owner");
  TKeshWorkSpace* workSpace = GetKeshObject()->TCustomKeshObject::GetWorkSpace();
  KEL_ASSERT(workSpace, "The owner of a phrase must have a workspace");
  auto* word = dynamic_cast<TdornFirmwareWord*>(workSpace->FindObjectByOID(oid));
  // An unknown OID and an object that is not a word end alike, with the phrase unchanged.
  if (!word) return false;
  Add(word);
  return true;
}

// --- TdornFirmwareMenuItem

void TdornFirmwareMenuItem::Initialise() {
  inherited::Initialise();
  SetName("MenuItem");
  ID = DeclareEnumeration("ID", &TDornMessageIDInfo);
  FirmwareUnit = DeclareReference("FirmwareUnit");
  MenuItemType = DeclareEnumeration("MenuItemType", &TdornMenuItemTypeInfo);
  Description = New<TdornFirmwareWordRefCollection>(Collections(), "Description");
}

std::string TdornFirmwareMenuItem::DoGetDisplayText() {
  std::string text = Description->GetPhraseText();
  return text.empty() ? " <No Description>" : text;
}

void CompareMenuItemsById(TKeshObject* item1, TKeshObject* item2, int& position) {
  auto* first = dynamic_cast<TdornFirmwareMenuItem*>(item1);
  auto* second = dynamic_cast<TdornFirmwareMenuItem*>(item2);
  position = first && second ? first->ID->GetValue() - second->ID->GetValue() : 0;
}

TdornFirmwareMenuItem* FindMenuItemById(TdornFirmwareMenuItemCollection* items, int32_t id) {
  TdornFirmwareMenuItem* found = nullptr;
  for (int i = 0; i < items->GetCount(); ++i) {
    TdornFirmwareMenuItem* item = items->Item(i);
    // The loop does not stop at a hit, so a later match replaces an earlier one: among IDs 4, 7, 4
    // a search for 4 returns the third item.
    if (item && item->ID->GetValue() == id) found = item;
  }
  return found;
}
