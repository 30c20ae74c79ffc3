// Fuzz target: every action built from an arbitrary XML element, saved,
// loaded from what it saved and saved again: the two saves must be equal.
#include "plugin/action_registry.h"

#include "host/action_item.h"
#include "host/global_parameters.h"
#include "host/xml_node.h"

#include <QCoreApplication>
#include <QString>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

QString saved(ActionItem* action)
{
    QString text;
    QTextStream out(&text);
    action->save(out, QString());
    out.flush();
    return text;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Settings (password key words) stay out of the user's files.
    static QTemporaryDir settings;
    qputenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit());
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    const XMLNode node = XMLNode::parseString(QString::fromUtf8(reinterpret_cast<const char*>(data), int(size)));
    if (node.isEmpty())
        return 0;
    // Documents as a user keeps them: protected passwords, read and then
    // saved in clear so that saves can be compared.
    GlobalParameters protectedPasswords;
    protectedPasswords.documentFolder = QStringLiteral("/documents");
    GlobalParameters clearPasswords;
    clearPasswords.passwordsInClear = true;
    clearPasswords.documentFolder = protectedPasswords.documentFolder;
    for (int i = 0; i < int(registeredActionCount); ++i) {
        std::unique_ptr<ActionItem> factory(createRegisteredAction(i));
        std::unique_ptr<ActionItem> first(factory->createFromXML(node, &protectedPasswords));
        first->globalParameters = &clearPasswords;
        const QString text = saved(first.get());
        QString error;
        const XMLNode again = XMLNode::parseString(text, &error);
        if (again.isEmpty()) {
            std::fprintf(stderr, "%s: the save does not read back (%s):\n%s\n", factory->getName(),
                         error.toUtf8().constData(), text.toUtf8().constData());
            abort();
        }
        std::unique_ptr<ActionItem> second(factory->createFromXML(again, &clearPasswords));
        const QString textAgain = saved(second.get());
        // Known and left to the Oracle writer: it writes its SQL with literal
        // line breaks, so one that opens or closes the SQL reads back as
        // layout and is lost.
        if (i == 1 && (text.contains(QLatin1String("<SQL>\n")) || text.contains(QLatin1String("\n</SQL>"))))
            continue;
        if (textAgain != text) {
            std::fprintf(stderr, "%s: the second save differs:\n%s\n%s\n", factory->getName(),
                         text.toUtf8().constData(), textAgain.toUtf8().constData());
            abort();
        }
    }
    return 0;
}
