#include "olva/compiler/TdornMenuCompiler.h"

#include "kel_common/Kel_Crc32.h"
#include "olva/model/TdornFirmwareUnit.h"

namespace {

constexpr int MenuEntries = 200;
constexpr int MessageSlots = 60;
constexpr int SpareSlots = 12;

// Whether a message of that type is spoken under the unit's security setting.
bool IsWritten(int32_t type, bool securityIntegration) {
  switch (type) {
    case mitAll: return true;
    case mitSecurityOff: return !securityIntegration;
    case mitSecurityOn: return securityIntegration;
    default: return false;
  }
}

}  // namespace

// An item whose type does not fit the security setting leaves no entry, so a message's place
// in the file is not its number.
void TdornMenuCompiler::SaveToFile(const std::string& fileName) {
  KEL_ASSERT(Unit, "No unit to compile");
  DeleteExisting(fileName);
  Stream.clear();
  bool securityIntegration = Unit->UseSecuritySystemIntegration->GetValue();
  int count = Unit->MenuItems->GetCount();
  for (int i = 0; i < MenuEntries; ++i) {
    if (i >= count) {
      WritePhrase(nullptr, SpareSlots);
      continue;
    }
    TdornFirmwareMenuItem* item = Unit->MenuItems->Item(i);
    if (IsWritten(item->MenuItemType->GetValue(), securityIntegration))
      WritePhrase(item->Description, MessageSlots);
  }
  MenuCRC = Crc32(Stream.data(), Stream.size());
  SaveBytes(fileName, Stream);
}
