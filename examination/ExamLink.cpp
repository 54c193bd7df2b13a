/*
 * Makes the instrument link, either from a maker a test installs for a scope or as a plain serial
 * link, and then starts the instrument.
 */
#include "ExamLink.h"

#include "UBCom.h"

namespace {

TExamLinkMaker& InstalledMaker()
{
    // This is a function-local static, so the maker exists on first use; while it is empty,
    // CreateExamLink makes a plain TSerial.
    static TExamLinkMaker maker;
    return maker;
}

// SetLight numbers: 8 starts the examination, 7 is the central light.
constexpr int kStartLight = 8;
constexpr int kCentralLight = 7;

} // namespace

std::unique_ptr<TSerial> CreateExamLink()
{
    if (InstalledMaker())
        return InstalledMaker()();
    return std::make_unique<TSerial>();
}

// The scope keeps the maker it replaced and puts it back when it ends, so scopes can nest.
TExamLinkMakerScope::TExamLinkMakerScope(TExamLinkMaker maker) : FPrevious(std::move(InstalledMaker()))
{
    InstalledMaker() = std::move(maker);
}

TExamLinkMakerScope::~TExamLinkMakerScope() { InstalledMaker() = std::move(FPrevious); }

TLinkStart StartInstrument(TSerial& link, const QString& settingsFile)
{
    if (!link.OpenLink(settingsFile))
        return TLinkStart::OpenFailed;
    if (!link.CheckHardware())
        return TLinkStart::NotIdentified;
    link.SetLight(kStartLight, 1);
    link.SetLight(kCentralLight, 1);
    return TLinkStart::Ready;
}

QString CommunicationProblemText(const QString& supportPhone)
{
    const QString text = QStringLiteral("Problemas de comunicação com o aparelho.\nVerifique se esta ligado e se os cabos "
                                        "estão todos conectados.\nCaso o problema persista, entre em contato com o "
                                        "suporte técnico");
    const QString phone = supportPhone.trimmed();
    // The number is trimmed, so a number made only of spaces counts as none.
    return phone.isEmpty() ? text : text + QStringLiteral(" - ") + phone;
}
