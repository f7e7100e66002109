/*
 * Turns a scaling library into key=value text lines and back, and binds that conversion to the
 * library class in the agent factory. Writing puts the points first and the settings after them.
 * Reading tells the two apart by the key alone: a whole number is a point's X, a known word is a
 * setting, and other lines are passed over. Both directions work on the shared Lines buffer and on
 * the library held as Target.
 */
#include "installation/units/measurement/TScalingLibraryTextFileAgent.h"

#include <string>

#include "installation/units/UnitRegistrations.h"
#include "kel_common/Kel_Files.h"
#include "kel_common/Kel_Strings.h"
#include "kel_common/Kel_TextLines.h"
#include "qaldo/TQaldoWorkSpace.h"

namespace {

// WriteLines and ReadLines share these spellings, which are part of the file format. With a
// changed spelling, the setting in files already saved would be passed over on reading.
constexpr const char* XScaleFactorKey = "DataXScaleFactor";
constexpr const char* YScaleFactorKey = "DataYScaleFactor";
constexpr const char* MonotonicKey = "DataMonotonic";
constexpr const char* RangeKey = "DataRange";
constexpr const char* CoefficientAKey = "DataCoefficentA";
constexpr const char* CoefficientBKey = "DataCoefficentB";
constexpr const char* CoefficientCKey = "DataCoefficentC";
constexpr const char* PointsKey = "DataPoints";
// Written for other readers of the file; ignored when read.
constexpr const char* YScaleKey = "DataYScale";

// A malformed real, point count or flag takes this.
constexpr double ValueDefault = 1;

std::string Line(const std::string& key, const std::string& value) { return key + "=" + value; }

// Key and value of a line: leading equals signs go, the key ends at the next one, and the
// value ends where an equals sign and a blank follow.
void SplitLine(std::string line, std::string& key, std::string& value) {
  // "==10=200= old" gives key "10" and value "200". A line without an equals sign is all key with
  // an empty value, so "5" becomes the point (5,0). A line of nothing but equals signs gives an
  // empty key.
  const size_t start = line.find_first_not_of('=');
  line.erase(0, start == std::string::npos ? line.size() : start);
  const size_t equals = line.find('=');
  key = line.substr(0, equals);
  value = equals == std::string::npos ? std::string() : line.substr(equals + 1);
  const size_t cut = value.find("= ");
  if (cut != std::string::npos) value.erase(cut);
}

}  // namespace

TScalingLibrary* TScalingLibraryTextFileAgent::GetLibrary() {
  auto* library = dynamic_cast<TScalingLibrary*>(Target);
  KEL_ASSERT(library, "KeshObject is not TScalingLibrary");
  return library;
}

void TScalingLibraryTextFileAgent::WriteLines() {
  TScalingLibrary* library = GetLibrary();
  // Checked before Lines is cleared, because the last line written divides by this factor.
  if (library->GetYScaleFactor() == 0)
    throw EScalingLibrarySaveError(
        "The library cannot be saved: its Y scale factor is 0, so it has no Y scale.");
  Lines.clear();
  TCoordinateCollection* points = library->GetCoordinates();
  for (int i = 0; i < points->GetCount(); ++i) {
    TCoordinate* point = points->CoordinateAt(i);
    Lines.push_back(Line(std::to_string(point->GetX()), std::to_string(point->GetY())));
  }
  Lines.push_back(Line(XScaleFactorKey, FloatToDotText(library->GetXScaleFactor())));
  Lines.push_back(Line(YScaleFactorKey, FloatToDotText(library->GetYScaleFactor())));
  Lines.push_back(Line(MonotonicKey, library->GetMonotonic() ? "1" : "0"));
  Lines.push_back(Line(RangeKey, FloatToDotText(library->GetXRange())));
  Lines.push_back(Line(CoefficientAKey, FloatToDotText(library->GetCoefficientA())));
  Lines.push_back(Line(CoefficientBKey, FloatToDotText(library->GetCoefficientB())));
  Lines.push_back(Line(CoefficientCKey, FloatToDotText(library->GetCoefficientC())));
  Lines.push_back(Line(PointsKey, std::to_string(library->GetPoints())));
  // The reciprocal of the factor: 4 is written as 0.25.
  Lines.push_back(Line(YScaleKey, FloatToDotText(1 / library->GetYScaleFactor())));
}

void TScalingLibraryTextFileAgent::ReadLines() {
  TScalingLibrary* library = GetLibrary();
  // Stays false if anything below raises, since only the last statement sets it again. The points
  // are cleared at once, so a failed reading does not bring the old ones back.
  library->SetLoaded(false);
  TCoordinateCollection* points = library->GetCoordinates();
  points->Clear();
  for (const std::string& line : Lines) {
    std::string key, value;
    SplitLine(line, key, value);
    int x = 0;
    // Every whole-number key is a point, -1 included.
    if (TryStrToInt(key, x)) {
      TCoordinate* point = points->AddCoordinate();
      point->SetX(x);
      point->SetY(StrToIntDef(value, 0));
      continue;
    }
    // Worked out before the key is known. The monotonic flag and the point count don't use it;
    // they read the text again as whole numbers.
    const double real = DotTextToFloatDef(value, ValueDefault);
    if (key == XScaleFactorKey) {
      library->SetXScaleFactor(real);
    } else if (key == YScaleFactorKey) {
      library->SetYScaleFactor(real);
    } else if (key == RangeKey) {
      library->SetXRange(real);
    } else if (key == CoefficientAKey) {
      library->SetCoefficientA(real);
    } else if (key == CoefficientBKey) {
      library->SetCoefficientB(real);
    } else if (key == CoefficientCKey) {
      library->SetCoefficientC(real);
    } else if (key == MonotonicKey) {
      int flag = 0;
      // "0" is the number that clears the flag; any other number, and text that is not a number,
      // sets it.
      library->SetMonotonic(!TryStrToInt(value, flag) || flag != 0);
    } else if (key == PointsKey) {
      library->SetPoints(StrToIntDef(value, static_cast<int>(ValueDefault)));
    }
  }
  library->SetLoaded(true);
}

std::vector<std::string> TScalingLibraryTextFileAgent::ReadFileLines(const std::string& fileName) {
  try {
    // The limit goes into the read itself, and its error is turned into a library error that still
    // counts as an EInOutError for callers catching file errors.
    return ReadTextFileLines(fileName, MaxFileSize);
  } catch (const EFileTooLarge&) {
    throw EScalingLibraryReadError("Cannot read file \"" + fileName +
                                   "\". A scaling library file holds at most " +
                                   std::to_string(MaxFileSize) + " bytes");
  }
}

void InitialiseScalingLibraryAgents() {
  TQaldoAgentFactory* factory = QaldoAgentFactory();
  KEL_ASSERT(factory, "The gateway client's agent factory has not been made");
  factory->RegisterAgent(TScalingLibrary::StaticClass(),
                         TScalingLibraryTextFileAgent::StaticClass());
}

void FinaliseScalingLibraryAgents() {
  // Matches on the object class, so whichever agent is registered for TScalingLibrary is taken
  // out.
  FreeRegistrationsWhere(QaldoAgentFactory(), [](TKeshAgentRegistration* registration) {
    return registration->ObjectClass == TScalingLibrary::StaticClass();
  });
}
