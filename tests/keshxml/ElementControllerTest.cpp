#include <gtest/gtest.h>

#include "BindingFixtures.h"
#include "keshxml/Kel_TKeshExpressionController.h"
#include "keshxml/Kel_TKeshObjectLink.h"

// A chosen element that is destroyed before the commit takes the unwritten choice with it:
// the commit (explicit, or the one an umExit controller runs when it goes) writes nothing
// and touches nothing freed.
TEST(ElementController, AChoiceDestroyedBeforeTheCommitIsDropped) {
  for (bool commitByDestruction : {false, true}) {
    TUnitFixture f;
    f.Unit->Device->SetObject(f.A);
    TTestOwner owner;
    auto link = MakeOwned<TKeshObjectLink>(&owner);
    link->SetKeshObject(f.Unit.get());
    auto chooser = MakeOwned<TKeshElementController>(&owner);
    chooser->SetRootLink(link.get());
    chooser->SetExpression("Device");
    chooser->SetActive(true);

    chooser->SetElement(f.C);
    EXPECT_TRUE(chooser->IsDirty());
    f.Unit->Devices->Delete(2);  // frees C
    EXPECT_EQ(chooser->GetBuffer(), nullptr);
    EXPECT_FALSE(chooser->IsDirty());
    if (commitByDestruction)
      chooser.reset();
    else
      chooser->Commit();
    EXPECT_EQ(f.Unit->Device->GetObject(), f.A) << commitByDestruction;

    // A later choice is written as usual.
    if (!commitByDestruction) {
      chooser->SetElement(f.B);
      chooser->Commit();
      EXPECT_EQ(f.Unit->Device->GetObject(), f.B);
    }
  }
}
