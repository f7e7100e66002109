// The first two items of every parameter of every family the catalogue registers, sent as
// numbers, negative ones among them, and read into the model as a read does: the model takes
// it and what it writes back reads again, or the read fails with the parameter format error
// naming the parameter. A value a parameter refuses as it takes it is then put in past that
// check: the model's build refuses it by the parameter's name too. Without the gateway, so
// that each value costs one read of the unit. Two passes: the numbers where the models'
// fields end, every parameter at once; and each parameter on its own with the numbers its own
// model says decide, so that one refusal cannot hide another.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "AgentCopy.h"
#include "InputBusFixture.h"
#include "installation/entity/TUnitTypeFactory.h"
#include "installation/entity/TZarnUnit.h"
#include "installation/entity/TZarnUnitQaldoAgent.h"
#include "installation/entity/ZarnAgentSupport.h"
#include "installation/units/input/TUpdateBracket.h"
#include "installation/units/interface/TAudioAmplifierUnit.h"
#include "keshxml/Kel_TKeshAttribute.h"
#include "qaldo/QaldoExceptions.h"
#include "qaldo/TQaldoAttribute.h"

namespace unit_byte_sweep {

using ztest::TParameterTexts;

std::vector<std::string> Items(const std::string& text) { return QaldoListItems(text); }

std::string WithItem(std::vector<std::string> items, size_t position, const std::string& value) {
  if (position >= items.size()) items.resize(position + 1, "0");
  items[position] = value;
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : " ") + item;
  return text;
}

bool IsNumberItem(const std::string& item) {
  int32_t value = 0;
  return QaldoItemNumber(item, value) || (!item.empty() && item[0] == '$');
}

// The numbers where the models' tables and fields end, sent to every parameter at once: every
// one up to 8, then both sides of the powers of two and of the byte's end, and the first
// numbers below nought, a signed byte's and past it. They find a model that holds less than
// what its parameter says it holds. Each value costs a read of the whole unit, so the numbers
// between are left out; texts that are no number are sent through the gateway
// (UnitValueSweepTest).
const std::vector<int> SentBytes = {-129, -128, -1, 0,  1,  2,  3,   4,   5,   6,
                                    7,    8,    15, 16, 63, 64, 127, 128, 255, 256};

// The numbers that decide what a parameter's model holds, from the model itself: the ends of
// each run of numbers it holds and the first it does not on either side, from past a signed
// byte's low end to past the byte's high end; 0, -1, 255 and 256 whatever it holds; of a
// model that holds a few numbers only (an enumeration), each of them. A text parameter of
// numbers has no model of its own and is read as bytes.
constexpr int FewHeld = 16;
constexpr int LowestSent = -129;
std::vector<int> DecidingBytes(const zarn_agent::TUnitRange* range) {
  const zarn_agent::TUnitRange model = range ? *range : zarn_agent::UnitByte;
  auto held = [&](int value) {
    return value >= model.Min && value <= model.Max && (!model.Holds || model.Holds(value));
  };
  const int past = zarn_agent::UnitByteMax + 1;
  int heldCount = 0;
  for (int value = LowestSent; value <= past; ++value) heldCount += held(value);
  std::vector<int> bytes;
  for (int value = LowestSent; value <= past; ++value)
    if (value == -1 || value == 0 || value >= zarn_agent::UnitByteMax ||
        (held(value) && (heldCount <= FewHeld || value == LowestSent)) ||
        held(value) != held(value - 1) || held(value) != held(value + 1))
      bytes.push_back(value);
  return bytes;
}

// A negative number has no hexadecimal form a unit sends: it goes as a decimal one.
std::vector<std::string> ValueTexts(const std::string& item, const std::vector<int>& bytes) {
  const bool hexadecimal = !item.empty() && item[0] == '$';
  std::vector<std::string> texts;
  for (int value : bytes)
    texts.push_back(hexadecimal && value >= 0 ? fmt::format("${:02X}", value)
                                              : std::to_string(value));
  return texts;
}

std::optional<int32_t> ItemNumber(const std::vector<std::string>& items, size_t position) {
  int32_t value = 0;
  if (position >= items.size() || !QaldoItemNumber(items[position], value)) return std::nullopt;
  return value;
}

// A parameter of numbers the sweep sends: its name, the items a read of the fresh unit's
// writing gives, and the texts of each value in the swept item.
struct TSwept {
  TKelAttribute* Parameter;
  std::string Name;
  std::vector<std::string> Items;
  std::vector<std::string> Values;
  // The bytes the values are texts of.
  std::vector<int> Bytes;
  // In this case's share of the sweep: only then are the values worked out.
  bool Mine = false;
};

const std::string NoRefusal = "not a refusal by name: ";

bool ReadsLive(TZarnUnit* unit) { return dynamic_cast<TAudioAmplifierUnit*>(unit) != nullptr; }

// The cases the sweep is cut into, so that none runs long.
constexpr size_t Parts = 48;

// The families' units on the in-memory bus, whose objects record what they would send.
class UnitByteSweepTest : public ztest::InputBusTest, public ::testing::WithParamInterface<size_t> {
 protected:
  // The read of the texts into the unit; the read's failure, none when it read.
  static std::optional<std::string> Read(TZarnUnitQaldoAgent* agent, TZarnUnit* unit,
                                         const TParameterTexts& texts) {
    try {
      for (const auto& [name, text] : texts) agent->SetParameterByName(name, text);
      TUpdateBracket update(unit);
      agent->CopyGatewayAttributesToEntity();
    } catch (const EQaldoUnitParameterFormatError& e) {
      return std::string(e.what());
    } catch (const EThreadedSocketException& e) {
      // An amplifier asks the gateway for its live zone and firmware once its model is built
      // of its parameters: without a gateway that ask fails after everything sent was taken.
      if (!ReadsLive(unit)) return NoRefusal + e.what();
    } catch (const std::exception& e) {
      return NoRefusal + e.what();
    }
    return std::nullopt;
  }

  // The value put into the parameter past its read's check, as no read hands it over: false
  // when the parameter's kind cannot hold it at all (a flag holds 5 as set), so that it is no
  // value past the check.
  bool PutPast(const TSwept& parameter, const std::string& value) {
    try {
      parameter.Parameter->SetAsString(WithItem(parameter.Items, Position, value));
    } catch (const std::exception&) {
      return false;
    }
    return ItemNumber(Items(parameter.Parameter->GetAsString()), Position) ==
           ItemNumber({value}, 0);
  }

  // The read of values put past their parameters' check fails with one refusal that names each
  // of those parameters, one to a line, and nothing else.
  static void ExpectRefusedByName(const std::optional<std::string>& failure,
                                  const std::set<std::string>& put) {
    if (!failure) {
      ADD_FAILURE() << "taken past the check";
      return;
    }
    std::set<std::string> named;
    size_t from = 0;
    for (size_t end = 0; end != std::string::npos; from = end + 1) {
      end = failure->find('\n', from);
      const std::string line = failure->substr(from, end - from);
      const auto name = std::find_if(put.begin(), put.end(), [&](const std::string& one) {
        return line.rfind(one + " read as ", 0) == 0;
      });
      if (name == put.end())
        ADD_FAILURE() << "past the check, refused otherwise: " << line;
      else
        named.insert(*name);
    }
    for (const std::string& name : put)
      if (!named.count(name))
        ADD_FAILURE() << name << " past the check is not named in: " << *failure;
  }

  // Each value v is sent in the item of every parameter at once, as one read: a parameter
  // whose refusal names it is sent as before and the read runs again, until it reads. So each
  // value costs one read, and a refusal that names no parameter sent fails the test. What was
  // read at each edge of what a parameter holds is written back and must read again, mostly
  // without reading the value a second time. The values a parameter refuses as it takes them
  // are then put into it past that check, all at once: the build of the model checks what it
  // is built of again, and refuses each of them by its parameter's name in one refusal.
  void Sweep(TZarnUnit* unit, TZarnUnitQaldoAgent* agent, const TParameterTexts& base,
             const std::vector<TSwept>& swept) {
    const size_t values = swept.empty() ? 0 : swept.front().Values.size();
    std::vector<std::vector<bool>> refused(values, std::vector<bool>(swept.size(), false));
    // Those of them the parameter refused as it took the value.
    std::vector<std::vector<bool>> untaken = refused;
    // The parameter takes the text as a read hands it over (SetParameterByName).
    auto take = [&](size_t p, const std::string& text) {
      zarn_agent::SetParameterText(swept[p].Parameter, text,
                                   agent->ParameterRange(swept[p].Parameter));
    };
    // What the agent holds of each parameter once the fresh unit's writing was read.
    std::vector<std::string> held;
    for (const TSwept& parameter : swept) held.push_back(parameter.Parameter->GetAsString());
    auto reset = [&] {
      for (size_t p = 0; p < swept.size(); ++p) take(p, held[p]);
    };
    // Reads until the model takes what the parameters hold; a refusal naming one of those
    // still sent (sent[p]) gives that one back what it held.
    auto readNaming = [&](size_t v, std::vector<bool>& sent, bool once) {
      while (const std::optional<std::string> failure = Read(agent, unit, {})) {
        size_t named = swept.size();
        for (size_t p = 0; p < swept.size(); ++p)
          if (sent[p] && failure->rfind(swept[p].Name + " read as ", 0) == 0) named = p;
        if (named == swept.size() || once) {
          ADD_FAILURE() << "value " << swept.front().Values[v] << " of item " << Position << ": "
                        << *failure;
          return;
        }
        sent[named] = false;
        take(named, held[named]);
      }
    };
    auto send = [&](size_t v, bool again) {
      for (size_t p = 0; p < swept.size(); ++p) {
        if (refused[v][p]) continue;
        const std::string& name = swept[p].Name;
        try {
          take(p, WithItem(swept[p].Items, Position, swept[p].Values[v]));
        } catch (const EQaldoUnitParameterFormatError& e) {
          if (again) ADD_FAILURE() << name << " refused once read: " << e.what();
          EXPECT_EQ(std::string(e.what()).rfind(name + " read as ", 0), 0u) << e.what();
          refused[v][p] = untaken[v][p] = true;
          take(p, held[p]);
        }
      }
      std::vector<bool> taken(swept.size());
      for (size_t p = 0; p < swept.size(); ++p) taken[p] = !refused[v][p];
      readNaming(v, taken, again);
      for (size_t p = 0; p < swept.size(); ++p) refused[v][p] = !taken[p];
    };
    auto sendPast = [&](size_t v) {
      SCOPED_TRACE("item " + std::to_string(Position) + " = " + swept.front().Values[v] +
                   " past the check");
      std::set<std::string> put;
      for (size_t p = 0; p < swept.size(); ++p)
        if (untaken[v][p] && PutPast(swept[p], swept[p].Values[v])) put.insert(swept[p].Name);
      if (!put.empty()) ExpectRefusedByName(Read(agent, unit, {}), put);
    };
    // What the model holds once a value was read is written back and must read again.
    auto writeBack = [&](size_t v) {
      SCOPED_TRACE("item " + std::to_string(Position) + " = " + swept.front().Values[v] +
                   " written back");
      const TParameterTexts written = ztest::ParametersWritten(unit);
      EXPECT_EQ(Read(agent, unit, written), std::nullopt);
    };
    // The edges are written back: the first and the last value, and both values where what a
    // parameter refuses changes. The value after a change is written back as it is read; the
    // value before it is known as an edge only once the next is read, and is sent again then
    // unless it was written back already.
    std::vector<bool> writtenBack(values, false);
    for (size_t v = 0; v < values; ++v) {
      send(v, false);
      const bool changed = v > 0 && refused[v] != refused[v - 1];
      if (v == 0 || v + 1 == values || changed) {
        writeBack(v);
        writtenBack[v] = true;
      }
      reset();
      sendPast(v);
      reset();
      if (changed && !writtenBack[v - 1]) {
        send(v - 1, true);
        writeBack(v - 1);
        writtenBack[v - 1] = true;
        reset();
      }
    }
  }
  // Each value is sent in the item of one parameter on its own, every other parameter holding
  // what the fresh unit's writing gave, and read: so no refusal of another parameter, nor
  // another's value, can hide what this one does with it. A refusal must name the parameter. A
  // value read is written back and must read again, and a value the parameter refuses as it
  // takes it is put into it past that check, where the build of the model must refuse it by
  // the parameter's name (the build checks every value by its parameter's rule before the
  // model's own conversions see it): both only for the numbers the pass of every parameter at
  // once does not send this parameter too (sharedBytes), where it writes back the edges and
  // puts past what is refused, as each costs a read of the whole unit.
  void SweepAlone(TZarnUnit* unit, TZarnUnitQaldoAgent* agent, const std::vector<TSwept>& swept,
                  size_t p, const std::vector<int>& sharedBytes) {
    const TSwept& parameter = swept[p];
    const std::string named = parameter.Name + " read as ";
    // The parameter takes the text as a read hands it over (SetParameterByName).
    auto take = [&](const std::string& text) {
      zarn_agent::SetParameterText(parameter.Parameter, text,
                                   agent->ParameterRange(parameter.Parameter));
    };
    // What the agent holds of each parameter once the fresh unit's writing was read.
    std::vector<std::string> held;
    for (const TSwept& one : swept) held.push_back(one.Parameter->GetAsString());
    auto reset = [&] {
      for (size_t i = 0; i < swept.size(); ++i)
        zarn_agent::SetParameterText(swept[i].Parameter, held[i],
                                     agent->ParameterRange(swept[i].Parameter));
    };
    for (size_t v = 0; v < parameter.Values.size(); ++v) {
      const std::string sent = WithItem(parameter.Items, Position, parameter.Values[v]);
      SCOPED_TRACE("value " + parameter.Values[v] + " of item " + std::to_string(Position) +
                   " of " + parameter.Name);
      const bool shared =
          std::count(sharedBytes.begin(), sharedBytes.end(), parameter.Bytes[v]) != 0;
      try {
        take(sent);
      } catch (const EQaldoUnitParameterFormatError& e) {
        EXPECT_EQ(std::string(e.what()).rfind(named, 0), 0u) << e.what();
        take(held[p]);
        if (!shared && PutPast(parameter, parameter.Values[v]))
          ExpectRefusedByName(Read(agent, unit, {}), {parameter.Name});
        take(held[p]);
        continue;
      }
      if (const std::optional<std::string> failure = Read(agent, unit, {})) {
        if (failure->rfind(named, 0) != 0) ADD_FAILURE() << *failure;
      } else if (!shared) {
        SCOPED_TRACE("written back");
        EXPECT_EQ(Read(agent, unit, ztest::ParametersWritten(unit)), std::nullopt);
        reset();
      }
      take(held[p]);
    }
  }

  // Every family of the catalogue, its fresh unit's writing read with the application set, then
  // the first item of every parameter of numbers and the second of every list handed to sweep
  // with the texts values gives for it. The work is cut into pieces, slices for each family and
  // item, a piece taking every slices-th parameter; this case sweeps every Parts-th piece, so
  // that a family of many parameters is shared by several cases. The values are worked out
  // only for this case's parameters, and a family none of whose pieces is this case's is not
  // read at all.
  template <class Values, class SweepAt>
  void EachFamily(size_t slices, bool withApplication, Values values, SweepAt sweep) {
    constexpr size_t ItemsSwept = 2;
    const size_t part = GetParam();
    TUnitTypeFactory* factory = UnitTypeFactory();
    ASSERT_NE(factory, nullptr);
    std::set<TClass> families;
    size_t family = 0;
    for (int r = 0; r < factory->GetCount(); ++r) {
      TUnitTypeRegistration* registration = factory->GetItem(r);
      if (!families.insert(registration->UnitClass).second) continue;
      const size_t first = family++ * ItemsSwept * slices;
      auto mine = [&](size_t piece) { return (first + piece) % Parts == part; };
      bool any = false;
      for (size_t piece = 0; piece < ItemsSwept * slices; ++piece) any = any || mine(piece);
      if (!any) continue;
      SCOPED_TRACE(registration->TypeName + " " + registration->UnitClass->ClassName());
      RecordRequestsOf(registration->UnitClass);
      TZarnUnit* unit = AddUnit(registration->TypeName, registration->MinFirmware);
      ASSERT_EQ(unit->ClassType(), registration->UnitClass);
      unit->SetUnitType(registration->TypeName);
      TOwned<TZarnUnitQaldoAgent> agent = ztest::UnitAgentOf(unit);
      ASSERT_TRUE(agent);
      TParameterTexts base = ztest::ParametersWritten(unit);
      base["Application"] = "56 255";
      ASSERT_EQ(Read(agent.get(), unit, base), std::nullopt);
      for (Position = 0; Position < ItemsSwept; ++Position) {
        std::vector<TSwept> swept;
        for (int i = 0; i < agent->Attributes()->GetCount(); ++i) {
          TKelAttribute* parameter = agent->Attributes()->GetAttribute(i);
          const std::string name = parameter->GetName();
          const std::vector<std::string> items = Items(base.count(name) ? base.at(name) : "");
          const zarn_agent::TUnitRange* range = agent->ParameterRange(parameter);
          bool numbers = range != nullptr;
          for (const std::string& item : items) numbers = numbers || IsNumberItem(item);
          if (!numbers || (!withApplication && name == "Application") ||
              Position >= std::max<size_t>(items.size(), 1))
            continue;
          const size_t piece = Position * slices + swept.size() % slices;
          TSwept one{parameter, name, items, {}, {}, mine(piece)};
          if (one.Mine) {
            one.Bytes = values(range);
            one.Values = ValueTexts(Position < items.size() ? items[Position] : "0", one.Bytes);
          }
          swept.push_back(std::move(one));
        }
        if (std::any_of(swept.begin(), swept.end(), [](const TSwept& one) { return one.Mine; }))
          sweep(unit, agent.get(), base, swept);
      }
    }
  }
  size_t Position = 0;
};

TEST_P(UnitByteSweepTest, EveryByteOfEveryParameterIsTakenOrRefusedByName) {
  // A value costs one read for every parameter at once: a family's item is one piece.
  EachFamily(
      1, false, [](const zarn_agent::TUnitRange*) { return SentBytes; },
      [&](TZarnUnit* unit, TZarnUnitQaldoAgent* agent, const TParameterTexts& base,
          const std::vector<TSwept>& swept) { Sweep(unit, agent, base, swept); });
}

TEST_P(UnitByteSweepTest, EachParameterAloneTakesOrRefusesByNameTheBytesItsModelDecides) {
  EachFamily(
      8, true, [](const zarn_agent::TUnitRange* range) { return DecidingBytes(range); },
      [&](TZarnUnit* unit, TZarnUnitQaldoAgent* agent, const TParameterTexts&,
          const std::vector<TSwept>& swept) {
        // The pass of every parameter at once leaves the application out.
        for (size_t p = 0; p < swept.size(); ++p)
          if (swept[p].Mine)
            SweepAlone(unit, agent, swept, p,
                       swept[p].Name == "Application" ? std::vector<int>{} : SentBytes);
      });
}

INSTANTIATE_TEST_SUITE_P(Registrations, UnitByteSweepTest, ::testing::Range<size_t>(0, Parts));

}  // namespace unit_byte_sweep
