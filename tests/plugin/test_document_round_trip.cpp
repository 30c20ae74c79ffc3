// Documents of the seven actions, with every setting given and with none:
// what each action saves from them, byte for byte, and that loading the saved
// text back saves the same bytes again.
#include "plugin/action_registry.h"

#include "host/action_item.h"

#include "support/action_documents.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

namespace {

struct RoundTrip {
    const char* name;
    int index; // in the toolbox order
    const char* document;
    const char* saved;
};

const RoundTrip cases[] = {
    {"OracleReaderNoSettings", 0, "<OracleOCI/>",
        "  <OracleOCI version='3.02' connString='' user=''>\n"
        "<SQL>\n"
        "\n"
        "</SQL>\n"
        "</OracleOCI>\n"},
    {"OracleReaderEverySetting", 0,
        "<OracleOCI connString='db:1521/x&amp;y' user='scott' password='p&lt;w' "
        "rowBuffer='77' mode='2' newMode='0' "
        "trim='0' dateFormat='3' numIsFloat='1' debug='1' SQLCol='q'><SQL>select "
        "1 from dual</SQL></OracleOCI>",
        "  <OracleOCI version='3.46' connString='db:1521/x&amp;y' user='scott' "
        "passwordc='p&lt;w' rowBuffer='77' mode='2' newMode='0' trim='0' "
        "dateFormat='3' numIsFloat='1' debug='1' SQLCol='q'>\n"
        "<SQL>\n"
        "select 1 from dual\n"
        "</SQL>\n"
        "</OracleOCI>\n"},
    {"OracleWriterNoSettings", 1, "<upsertOCI/>",
        "  <upsertOCI version='3.01' connString='' user='' operation='0' "
        "table=''>\n"
        "  <keyCols></keyCols>\n"
        "  <updateCols></updateCols>\n"
        "</upsertOCI>\n"},
    {"OracleWriterEverySetting", 1,
        "<upsertOCI connString='db' user='u' password='p' rowBuffer='5' "
        "operation='2' table='T&quot;1' "
        "writeAllColumns='0' writeAllRows='0' testCol='c' testValue='v' "
        "statusName='S' errorMode='1' autoSQL='0' "
        "dateFormat='DD' dateTimeFormat='DD HH' timeFormat='HH' minimumBind='9' "
        "allowStrangeChars='1'>"
        "<keyCols><s>a</s><s>k&amp;2</s></keyCols><updateCols><s>b</s></"
        "updateCols><timeCols><s>t</s></timeCols><SQL>insert ]]&gt; "
        "x</SQL></upsertOCI>",
        "  <upsertOCI version='3.01' connString='db' user='u' passwordc='p' "
        "rowBuffer='5' allowStrangeChars='1' statusName='S' writeAllRows='0' "
        "writeAllColumns='0' testCol='c' testValue='v' autoSQL='0' "
        "minimumBind='9' dateFormat='DD' dateTimeFormat='DD HH' timeFormat='HH' "
        "errorMode='1' operation='2' table='T&quot;1'>\n"
        "  <keyCols><s>a</s><s>k&amp;2</s></keyCols>\n"
        "  <updateCols><s>b</s></updateCols>\n"
        "  <timeCols><s>t</s></timeCols>\n"
        "  <SQL>insert ]]&gt; x</SQL>\n"
        "</upsertOCI>\n"},
    {"PostgresReaderNoSettings", 2, "<Postgres/>", "  <Postgres version='4.02' login=''/>\n"},
    {"PostgresReaderEverySetting", 2,
        "<Postgres sqlCol='q' host='h&amp;1' port='6543' "
        "pqoption='sslmode=require' db='d' login='l' password='p' "
        "operation='2' debug='1' stopUR='0' binary='1' returnNullRow='1' "
        "moneyIsFloat='1' numIsFloat='1' trim='0'>"
        "<sql>select '&lt;'</sql></Postgres>",
        "  <Postgres version='4.09' operation='2' sqlCol='q' trim='0' debug='1' "
        "binary='1' numIsFloat='1' moneyIsFloat='1' stopUR='0' returnNullRow='1' "
        "host='h&amp;1' port='6543' db='d' pqoption='sslmode=require' login='l' "
        "password='p'>\n"
        "<sql>select &apos;&lt;&apos;</sql>\n"
        "</Postgres>\n"},
    {"PostgresWriterNoSettings", 3, "<upsertPostgre/>",
        "  <upsertPostgre version='2.46' operation='0' login='' table=''>\n"
        "  <keyCols></keyCols>\n"
        "  <updateCols></updateCols>\n"
        "</upsertPostgre>\n"},
    {"PostgresWriterEverySetting", 3,
        "<upsertPostgre host='h' port='6543' db='d' login='l' password='p' "
        "table='t' operation='3' "
        "rowSetBufferSize='50' commitInterval='7' allowStrangeChars='1' "
        "statusName='S' statusMode='1' errorMode='0' "
        "writeAllRows='0' writeAllColumns='0' testCol='c' "
        "testValue='v'><keyCols><s>k</s></keyCols>"
        "<updateCols><s>u</s><s>v</s></updateCols></upsertPostgre>",
        "  <upsertPostgre version='2.46' rowSetBufferSize='50' commitInterval='7' "
        "allowStrangeChars='1' statusName='S' writeAllRows='0' "
        "writeAllColumns='0' testCol='c' testValue='v' statusMode='1' "
        "errorMode='0' operation='3' host='h' port='6543' db='d' login='l' "
        "password='p' table='t'>\n"
        "  <keyCols><s>k</s></keyCols>\n"
        "  <updateCols><s>u</s><s>v</s></updateCols>\n"
        "</upsertPostgre>\n"},
    {"ClickHouseReaderNoSettings", 4, "<ClickHouse/>",
        "  <ClickHouse version='3.68' login=''>\n"
        "<sql></sql>\n"
        "</ClickHouse>\n"},
    {"ClickHouseReaderEverySetting", 4,
        "<ClickHouse url='http://h:1/?a=1&amp;b=2' login='l' password='p' "
        "bufferSize='3' retry='2' authenMode='1' "
        "debug='1' trim='0' readOnly='0' noWarning='1' operation='1' "
        "col='c'><sql>select 1</sql></ClickHouse>",
        "  <ClickHouse version='3.68' operation='1' bufferSize='3' retry='2' "
        "authenMode='1' url='http://h:1/?a=1&amp;b=2' login='l' password='p' "
        "debug='1' trim='0' readOnly='0' noWarning='1' col='c'>\n"
        "<sql>select 1</sql>\n"
        "</ClickHouse>\n"},
    {"ClickHouseWriterNoSettings", 5, "<upsertClickHouse/>",
        "  <upsertClickHouse version='3.61' login='' table=''>\n"
        "  <updateCols></updateCols>\n"
        "</upsertClickHouse>\n"},
    {"ClickHouseWriterEverySetting", 5,
        "<upsertClickHouse url='http://h:1/' login='l' password='p' table='t' "
        "writeAllColumns='0' writeAllRows='0' "
        "testCol='c' testValue='v' statusName='S' bufferSize='3' retry='2' "
        "authenMode='1' curlParam='-k' "
        "allowStrangeChars='1' runSQLClose='1' SQLClose='OPTIMIZE TABLE x' "
        "statusMode='1'>"
        "<updateCols><s>u</s></updateCols></upsertClickHouse>",
        "  <upsertClickHouse version='3.61' bufferSize='3' allowStrangeChars='1' "
        "statusName='S' writeAllRows='0' writeAllColumns='0' testCol='c' "
        "testValue='v' curlParam='-k' statusMode='1' retry='2' authenMode='1' "
        "runSQLClose='1' SQLClose='OPTIMIZE TABLE x' url='http://h:1/' login='l' "
        "password='p' table='t'>\n"
        "  <updateCols><s>u</s></updateCols>\n"
        "</upsertClickHouse>\n"},
    {"CobolReaderNoSettings", 6, "<readCobol/>", "  <readCobol version='3.22' fileName=''/>\n"},
    {"CobolReaderEverySetting", 6, "<readCobol fileName='/data/a&amp;b.dat' trim='0'/>",
        "  <readCobol version='3.22' trim='0' fileName='/data/a&amp;b.dat'/>\n"},
};

void PrintTo(const RoundTrip& c, std::ostream* os) { *os << c.name; }

class DocumentRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

std::unique_ptr<ActionItem> loaded(int index, const QString& document)
{
    std::unique_ptr<ActionItem> prototype(createRegisteredAction(index));
    return std::unique_ptr<ActionItem>(prototype->createFromXML(parseDocument(document), nullptr));
}

TEST_P(DocumentRoundTrip, SavesTheSameBytes)
{
    const RoundTrip& c = GetParam();
    const QString saved = savedText(*loaded(c.index, QString::fromUtf8(c.document)), QStringLiteral("  "));
    EXPECT_EQ(saved, QString::fromUtf8(c.saved));
    EXPECT_EQ(savedText(*loaded(c.index, saved.trimmed()), QStringLiteral("  ")), saved);
}

INSTANTIATE_TEST_SUITE_P(SevenActions, DocumentRoundTrip, ::testing::ValuesIn(cases),
    [](const ::testing::TestParamInfo<RoundTrip>& info) { return std::string(info.param.name); });

} // namespace
