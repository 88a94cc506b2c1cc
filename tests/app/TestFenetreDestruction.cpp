// What the window leaves behind when it goes: the state image list has one owner, which alone destroys it.
#include "tests/app/TestFenetreOutils.h"

#include "watch/CycleSurveillance.h"

namespace {
using TestFenetreDestruction = TFixtureFenetre;

TEST_F(TestFenetreDestruction, LaListeDImagesSurvitALaListeDesServeurs)
{
    CycleEnCours = true;
    Ouvre({EcritDomaines({"127.0.3.213"})});
    CycleEnCours = false;
    Form->Detruit();
    ASSERT_EQ(Form->Handle(), nullptr);
    // Had the list view destroyed it with itself, its owner would now free it a second time.
    EXPECT_TRUE(Form->ImageListEtat.Libere());
}
} // namespace
