// Key and update column lists as a run reads them: one ">" entry is an
// expression giving the whole list.
#include "common/run_settings.h"
#include "host/action_item.h"

#include <gtest/gtest.h>

#include <QTextStream>

namespace {

// The least an ActionItem needs to be created, so that RunSettings can reach the GlobalParameters
// through it.
class PlainAction : public ActionItem {
public:
    explicit PlainAction(GlobalParameters* gp) : ActionItem(XMLNode(), gp) {}
    const char* getName() override { return "plain"; }
    void save(QTextStream&, const QString&) override {}
    ActionItem* createFromXML(XMLNode, GlobalParameters* gp) override { return new PlainAction(gp); }
    void setComputeFunction() override {}
};

// The variable is replaced before the list is split: ">${KEYS}" becomes "k1,,k2", and dropping the
// empty part leaves k1 and k2. The ">" counts only when it starts the sole entry.
TEST(RunSettingsColumns, OneExpressionIsExpandedAndSplit)
{
    GlobalParameters gp;
    gp.runStatus = GlobalParameters::Running;
    gp.variables["KEYS"] = "k1,,k2";
    PlainAction action(&gp);
    const struct {
        const char* guards;
        QStringList list, columns;
    } cases[] = {
        {"expression with a variable, empty parts dropped", {">${KEYS}"}, {"k1", "k2"}},
        {"expression without a variable", {">a,b,"}, {"a", "b"}},
        {"expression giving nothing", {">"}, {}},
        {"'>' entry among others stays as written", {">a", "b"}, {">a", "b"}},
        {"plain list stays as written", {"plain", "${KEYS}"}, {"plain", "${KEYS}"}},
        {"empty list", {}, {}},
    };
    for (const auto& c : cases) {
        // New settings for each case keep a refusal in one from showing up in the next.
        RunSettings settings(&action);
        EXPECT_EQ(settings.columns(c.list), c.columns) << c.guards;
        EXPECT_FALSE(settings.refused()) << c.guards;
    }
}

TEST(RunSettingsColumns, UnknownVariableRefusesTheRun)
{
    GlobalParameters gp;
    gp.runStatus = GlobalParameters::Running;
    PlainAction action(&gp);
    RunSettings settings(&action);
    // The returned list does not matter here; the call is made for its effect on refused().
    settings.columns({">${NO_SUCH_VARIABLE_HERE}"});
    EXPECT_TRUE(settings.refused());
}

} // namespace
