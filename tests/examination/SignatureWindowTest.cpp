// "Assinar laudo" and "Adendo" in the examination window: only the responsible doctor's account signs, with the
// certificate and password asked; the report's PDF is signed as a reader validates it, kept with the examination;
// the examination is locked from then on and an addendum is shown and printed under the report.
#include "ArchiveTestSupport.h"
#include "ExamSignatures.h"
#include "ExamWindowFixture.h"
#include "ImageStore.h"
#include "PdfText.h"
#include "UDExamination.h"
#include "UserAccounts.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

TEST_F(ResultsWindowTest, SignatureTheDoctorSignsTheSavedReportLocksItAndAnAddendumIsPrinted)
{
    Open();
    AnalysedFrame();
    FWindow->spbGenerateReportClick();
    Page()->memDiag->setPlainText(QStringLiteral("Endotélio normal"));
    // The save gives the examination its database ID; a failing ASSERT prints the last dialog
    // text, so a refused save shows its reason. FSaved collects the ID for the fixture.
    FWindow->spb_Save_ExameClick();
    const std::int32_t id = FWindow->Session().Exam().ID;
    ASSERT_GT(id, 0) << FDialogs->LastText().toStdString();
    FSaved.push_back(id);
    auto* sign = Find<QToolButton>("spbSignReport");
    auto* addendum = Find<QToolButton>("spbAddendum");
    // The addendum command stays off until the report is signed; it is checked again once signing
    // has happened.
    EXPECT_FALSE(addendum->isEnabled()) << "addenda are for signed reports";

    // Without a doctor's login the command says what it needs and signs nothing.
    ASSERT_TRUE(sign->isEnabled()) << "without logins everything is offered";
    // With no account logged in the sign command is still enabled, but its click only explains
    // that the doctor's account is needed.
    sign->click();
    EXPECT_TRUE(FDialogs->LastText().contains(QStringLiteral("entrar com a conta do médico")))
        << FDialogs->LastText().toStdString();

    // The account is tied to the examination's own MedicoID, which makes it the responsible
    // doctor's; it is created with WithoutLogin as the acting user and then logged in as the
    // module's user.
    TAccount account;
    account.Login = QStringLiteral("ana");
    account.Name = QStringLiteral("Dra. Ana Souza");
    account.Role = TRole::Doctor;
    account.Doctor = FWindow->Session().Exam().MedicoID;
    TUserAccounts accounts(*FModule);
    accounts.Create(account, QStringLiteral("12345678"), TSessionUser::WithoutLogin());
    FModule->User = accounts.Login(QStringLiteral("ana"), QStringLiteral("12345678")).User;
    // The Doctor role must carry the Sign right, or every later step would only meet the refusal.
    ASSERT_TRUE(FModule->User.Allows(TRight::Sign));

    // MakeCertificate writes a certificate file under the temporary folder for the same signer
    // name, protected by the password segredo-123; QTemporaryDir removes the folder when
    // certificates leaves scope.
    QTemporaryDir certificates;
    const QString p12 = MakeCertificate(certificates.path(), QStringLiteral("ana"), QStringLiteral("Dra. Ana Souza"),
                                        QStringLiteral("segredo-123"));
    // A wrong password: told, nothing signed, nothing kept.
    FDialogs->AnswerPath(p12);
    // Answers are queued in the order the click asks for them: the certificate's path first, then
    // the typed password.
    FDialogs->AnswerTyped(QStringLiteral("errada"));
    sign->click();
    EXPECT_TRUE(FDialogs->LastText().contains(QStringLiteral("O laudo não foi assinado")))
        << FDialogs->LastText().toStdString();
    EXPECT_FALSE(FWindow->Session().Exam().Assinado());
    // The refusal must not echo the password that was typed.
    EXPECT_FALSE(FDialogs->LastText().contains(QStringLiteral("errada")));

    QTemporaryDir copies;
    const QString copy = copies.filePath(QStringLiteral("laudo.pdf"));
    // Four answers for the successful run, in order: the certificate, the password, the yes to
    // sign and lock, and the path where a copy of the signed PDF is written.
    FDialogs->AnswerPath(p12);
    FDialogs->AnswerTyped(QStringLiteral("segredo-123"));
    FDialogs->Answer(true); // sign and lock
    FDialogs->AnswerPath(copy);
    sign->click();
    // Held as a reference and read again after the addendum, so the test relies on it following
    // the session's examination.
    const TExame& exam = FWindow->Session().Exam();
    ASSERT_TRUE(exam.Assinado()) << FDialogs->LastText().toStdString();
    EXPECT_EQ(exam.AssinadoPorNome, QStringLiteral("Dra. Ana Souza"));
    EXPECT_TRUE(QFile::exists(exam.PdfAssinado)) << exam.PdfAssinado.toStdString();
    // Both the file kept with the examination and the copy must pass PdfSig's check and name the
    // signer.
    for (const QString& pdf : {exam.PdfAssinado, copy}) {
        const QString check = PdfSig(pdf);
        EXPECT_TRUE(check.contains(QStringLiteral("Signature is Valid"))) << check.toStdString();
        EXPECT_TRUE(check.contains(QStringLiteral("Dra. Ana Souza"))) << check.toStdString();
    }
    EXPECT_TRUE(PdfText(copy).contains(QStringLiteral("Endotélio normal")));
    QFile changed(copy);
    ASSERT_TRUE(changed.open(QIODevice::ReadWrite));
    QByteArray bytes = changed.readAll();
    // One bit of the copy is flipped a third of the way in; for a 30000-byte file, byte 10000 is
    // XORed with 0x01. The rewrite from offset 0 keeps the length, so only the content changes and
    // the signature must stop validating.
    bytes[bytes.size() / 3] = static_cast<char>(bytes[bytes.size() / 3] ^ 0x01);
    changed.seek(0);
    changed.write(bytes);
    changed.close();
    EXPECT_FALSE(PdfSig(copy).contains(QStringLiteral("Signature is Valid")));

    // The archive gets what the doctor signed: "Salvar DICOM" wraps the signed file, byte for byte.
    const QString dicom = copies.filePath(QStringLiteral("laudo.dcm"));
    FDialogs->AnswerPath(dicom);
    Find<QToolButton>("spbSaveDicom")->click();
    // The dcm2pdf tool takes the PDF back out of the DICOM file within 30 s; a nonzero exit prints
    // its stderr.
    QProcess dcm2pdf;
    const QString unwrapped = copies.filePath(QStringLiteral("do-dicom.pdf"));
    dcm2pdf.start(QStringLiteral("dcm2pdf"), {dicom, unwrapped});
    ASSERT_TRUE(dcm2pdf.waitForFinished(30000));
    ASSERT_EQ(dcm2pdf.exitCode(), 0) << dcm2pdf.readAllStandardError().toStdString();
    QFile kept(exam.PdfAssinado), carried(unwrapped);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly) && carried.open(QIODevice::ReadOnly));
    // Byte-for-byte equality with PdfAssinado shows the DICOM carries the signed file itself and
    // not a new rendering.
    EXPECT_EQ(carried.readAll(), kept.readAll());

    // Locked: the page says so, nothing can be saved over it, and the database keeps the signed texts.
    EXPECT_TRUE(Page()->lblSignature->isVisibleTo(FWindow));
    // The label also has to be visible; isVisibleTo asks about the window, so it holds even while
    // the window is not on screen.
    EXPECT_TRUE(
        Page()->lblSignature->text().startsWith(QStringLiteral("Laudo assinado digitalmente por Dra. Ana Souza")));
    EXPECT_FALSE(sign->isEnabled());
    EXPECT_FALSE(Find<QToolButton>("spb_Save_Exame")->isEnabled());
    EXPECT_TRUE(Page()->memDiag->isReadOnly());
    // setPlainText still changes a read-only editor, so the save below is what has to refuse the
    // edit.
    Page()->memDiag->setPlainText(QStringLiteral("mudado depois"));
    FWindow->spb_Save_ExameClick();
    EXPECT_TRUE(FDialogs->LastText().contains(QStringLiteral("assinado"))) << FDialogs->LastText().toStdString();
    // Read from the database, the row still holds the diagnosis that was signed.
    EXPECT_EQ(SelectRows(*FModule, QStringLiteral("select EXM_DIAGNOSTICO from EXAME where EXM_ID = %1").arg(id)),
              QStringList{QStringLiteral("Endotélio normal")});

    // An addendum: shown on the page and printed on the report's second page.
    ASSERT_TRUE(addendum->isEnabled());
    // The addendum's text is queued as the typed answer the click asks for.
    FDialogs->AnswerTyped(QStringLiteral("Paquimetria repetida: 545 µm."));
    addendum->click();
    ASSERT_EQ(exam.Adendos.size(), 1) << FDialogs->LastText().toStdString();
    EXPECT_TRUE(Page()->lblSignature->text().contains(QStringLiteral("Adendo de Dra. Ana Souza")));
    EXPECT_TRUE(Page()->lblSignature->text().contains(QStringLiteral("Paquimetria repetida: 545 µm.")));
    // The editor still holds the refused edit; it is put back to the signed text before printing.
    Page()->memDiag->setPlainText(QStringLiteral("Endotélio normal"));
    FDialogs->AnswerPath(copies.path());
    FWindow->spbSavePDFClick();
    // The window names the PDF through ReportFileName from the fixture patient's name and the
    // examination's eye, date and time, so the same call finds the file.
    const QString printed =
        QDir(copies.path()).filePath(ReportFileName(QStringLiteral("Maria da Silva"), exam.Olho, exam.Data, exam.Hora));
    const QString text = PdfText(printed);
    // The addendum heading, its text and the signature line are all looked for in the printed
    // text.
    EXPECT_TRUE(text.contains(QStringLiteral("Adendos ao laudo"))) << FDialogs->LastText().toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Paquimetria repetida: 545")));
    EXPECT_TRUE(text.contains(QStringLiteral("Laudo assinado digitalmente por Dra. Ana Souza")));
}

// A signed examination reviewed in the window: intact, the page and the PDF say who signed; changed behind the
// program's back, the page and the PDF carry the warning naming what changed, neither "Salvar DICOM" nor "Enviar
// ao PACS" lets it leave, and the trail records the broken seal.
TEST_F(ResultsWindowTest, SealTheReviewOfATamperedSignedExaminationWarnsAndRefusesTheArchive)
{
    Open();
    AnalysedFrame();
    FWindow->spbGenerateReportClick();
    FWindow->spb_Save_ExameClick();
    const std::int32_t id = FWindow->Session().Exam().ID;
    ASSERT_GT(id, 0) << FDialogs->LastText().toStdString();
    FSaved.push_back(id);

    TAccount account;
    account.Login = QStringLiteral("ana.selo");
    account.Name = QStringLiteral("Dra. Ana Selo");
    account.Role = TRole::Doctor;
    account.Doctor = FWindow->Session().Exam().MedicoID;
    TUserAccounts accounts(*FModule);
    accounts.Create(account, QStringLiteral("12345678"), TSessionUser::WithoutLogin());
    FModule->User = accounts.Login(account.Login, QStringLiteral("12345678")).User;
    // Signing goes straight through TExamSignatures on the workstation's image root, with no
    // dialogs, while ana.selo is the module's user.
    TExamSignatures(*FModule, ImageStore::WorkstationRoot()).Sign(id, QString());
    // Back to no login, so both reviews are made by a user who did not sign.
    FModule->User = TSessionUser::WithoutLogin();

    QTemporaryDir out;
    // Each review deletes the window, commits the module's work and opens a freshly loaded copy of
    // the stored examination; the copy is returned so printed can name the file.
    const auto review = [&] {
        delete FWindow;
        FModule->Commit();
        TExame stored;
        EXPECT_TRUE(TDExamination(*FModule).LoadExamination(id, stored));
        Open(id, stored);
        return stored;
    };
    // simplified() collapses line breaks and runs of spaces, so a warning wrapped across lines in
    // the PDF still matches as one string.
    const auto printed = [&](const TExame& exam) {
        FDialogs->AnswerPath(out.path());
        FWindow->spbSavePDFClick();
        return PdfText(QDir(out.path())
                           .filePath(ReportFileName(QStringLiteral("Maria da Silva"), exam.Olho, exam.Data, exam.Hora)))
            .simplified();
    };

    TExame exam = review();
    EXPECT_TRUE(
        Page()->lblSignature->text().startsWith(QStringLiteral("Laudo assinado digitalmente por Dra. Ana Selo")))
        << Page()->lblSignature->text().toStdString();
    EXPECT_TRUE(printed(exam).contains(QStringLiteral("Laudo assinado digitalmente por Dra. Ana Selo em")));

    // The trigger is made inactive only for this update and active again after it, so the density
    // changes behind the program while the stored signature stays as it was.
    FDatabase->Execute({QStringLiteral("alter trigger EXAME_ASSINADO_ALTERACAO inactive"),
                        QStringLiteral("update EXAME set EXM_DENSIDADE = 3500 where EXM_ID = %1").arg(id),
                        QStringLiteral("alter trigger EXAME_ASSINADO_ALTERACAO active")});
    exam = review();
    // The warning names the changed field, densidade, since only EXM_DENSIDADE was altered.
    const QString warning = QStringLiteral("ATENÇÃO: o conteúdo deste exame foi alterado depois da assinatura "
                                           "(densidade). A assinatura não vale para esta cópia.");
    EXPECT_TRUE(Page()->lblSignature->text().startsWith(warning)) << Page()->lblSignature->text().toStdString();
    const QString text = printed(exam);
    EXPECT_TRUE(text.contains(warning)) << text.toStdString();
    // The tampered copy must not also claim a valid signature.
    EXPECT_FALSE(text.contains(QStringLiteral("Laudo assinado digitalmente"))) << text.toStdString();

    // PACS points to a loopback port taken from FreeLoopbackPort; IniSettings is rebuilt from the
    // settings file so the window reads these values.
    Settings.Set("PACS", "host", QStringLiteral("127.0.0.1"));
    Settings.Set("PACS", "port", QString::number(FreeLoopbackPort()));
    IniSettings = std::make_unique<TBIniSettings>(Settings.Path);
    // Both are refused before a file is asked for or anything is made.
    for (const char* command : {"spbSaveDicom", "spbSendPacs"}) {
        Find<QToolButton>(command)->click();
        EXPECT_TRUE(FDialogs->LastText().startsWith(
            QStringLiteral("O laudo do exame %1 não pode ser gravado em DICOM nem enviado ao PACS").arg(id)))
            << command << ": " << FDialogs->LastText().toStdString();
        EXPECT_TRUE(FDialogs->LastText().contains(warning)) << command;
    }
    // Neither command wrote a DICOM file into the output folder.
    EXPECT_TRUE(QDir(out.path()).entryList({QStringLiteral("*.dcm")}, QDir::Files).isEmpty());
    FModule->Commit(); // the trail's rows were committed on a connection of their own
    const QStringList found =
        SelectRows(*FModule, QStringLiteral("select AUD_DETALHE from AUDITORIA where AUD_ACAO = 'selo violado' and "
                                            "AUD_REGISTRO = %1")
                                 .arg(id));
    // At least one row for each event listed; more rows are allowed.
    EXPECT_GE(found.size(), 4) << "the review, the PDF, the DICOM and the send";
    // Every row's detail names the changed field.
    EXPECT_EQ(found.filter(QStringLiteral("densidade")).size(), found.size());
}

namespace {

// Adds helpers for several accounts taking turns on one stored examination.
class SeveralPeopleReview : public ResultsWindowTest {
protected:
    // An account of that role logged in; a doctor's names the doctor of the register.
    TSessionUser LogIn(const char* login, TRole role, std::optional<int> doctor = std::nullopt)
    {
        // Creates the account with its login as its name and a fixed password, then logs in; the
        // caller makes the returned user the module's user.
        TUserAccounts accounts(*FModule);
        TAccount account;
        account.Login = QString::fromUtf8(login);
        account.Name = account.Login;
        account.Role = role;
        account.Doctor = doctor;
        accounts.Create(account, QStringLiteral("12345678"), TSessionUser::WithoutLogin());
        return accounts.Login(account.Login, QStringLiteral("12345678")).User;
    }
    // The stored examination opened for review by the session's user, as the browser opens it.
    void Review(std::int32_t id)
    {
        // The old window goes before the new one is opened on the stored examination.
        delete FWindow;
        TExame stored;
        // A failing ASSERT here returns from Review only, not from the calling test.
        ASSERT_TRUE(TDExamination(*FModule).LoadExamination(id, stored));
        Open(id, stored);
    }
    QStringList Stored(std::int32_t id)
    {
        // Read on a new connection from FDatabase rather than on FModule's; SelectRows joins each
        // row's columns with '|', which the test splits with section.
        return SelectRows(*FDatabase->Connect(), QStringLiteral("select EXM_DIAGNOSTICO, EXM_OBSERVACAO, EXM_DATA, "
                                                                "EXM_HORA from EXAME where EXM_ID = %1")
                                                     .arg(id));
    }
    // The four report commands: the operator may use none of them, the responsible doctor all of
    // them.
    std::vector<QToolButton*> ReportButtons()
    {
        return {Find<QToolButton>("spbPrintPreview"), Find<QToolButton>("spbSavePDF"),
                Find<QToolButton>("spbSaveDicom"), Find<QToolButton>("spbSendPacs")};
    }
};

} // namespace

// The operator examines and writes the observations; the report's commands and the diagnosis are not theirs. The
// responsible doctor then opens the stored examination, writes the diagnosis and saves it in place, the
// examination keeping its own date and time; another doctor only reads it.
TEST_F(SeveralPeopleReview, TheOperatorObservesAndTheResponsibleDoctorDiagnosesInReview)
{
    // Doctor 4 is added, or updated if already present, so bruno's account can name a second
    // doctor.
    FDatabase->Execute({QStringLiteral("update or insert into MEDICO (MED_ID, MED_NOME, MED_CRM) "
                                       "values (4, 'Bruno Lima', 'CRM 4321') matching (MED_ID)")});
    const TSessionUser operatorAccount = LogIn("tec.revisao", TRole::Operator);
    // Doctor 3 is the one the test treats as responsible: ana may diagnose and save, while bruno,
    // tied to doctor 4, may only read.
    const TSessionUser ana = LogIn("ana.revisao", TRole::Doctor, 3);
    const TSessionUser bruno = LogIn("bruno.revisao", TRole::Doctor, 4);

    FModule->User = operatorAccount;
    Open();
    AnalysedFrame();
    FWindow->spbGenerateReportClick();
    // The operator may write observations but not the diagnosis.
    EXPECT_TRUE(Page()->memDiag->isReadOnly());
    EXPECT_FALSE(Page()->memOBS->isReadOnly());
    Page()->memOBS->setPlainText(QStringLiteral("Paciente colaborou"));
    FWindow->spb_Save_ExameClick();
    const std::int32_t id = FWindow->Session().Exam().ID;
    ASSERT_GT(id, 0) << FDialogs->LastText().toStdString();
    FSaved.push_back(id);
    for (QToolButton* button : ReportButtons())
        EXPECT_FALSE(button->isEnabled()) << button->objectName().toStdString() << ": the operator does not report";
    EXPECT_TRUE(Page()->memDiag->isReadOnly());
    // The row as the operator saved it, kept to compare the date and time after the doctor's save.
    const QStringList saved = Stored(id);

    FModule->User = ana;
    Review(id);
    EXPECT_EQ(FWindow->windowTitle(), QStringLiteral("Rever exame"));
    auto* save = Find<QToolButton>("spb_Save_Exame");
    EXPECT_TRUE(save->isVisibleTo(FWindow));
    // Save is shown but stays off until something changes.
    EXPECT_FALSE(save->isEnabled()) << "nothing changed yet";
    ASSERT_FALSE(Page()->memDiag->isReadOnly());
    EXPECT_FALSE(Page()->memOBS->isReadOnly());
    for (QToolButton* button : ReportButtons())
        EXPECT_TRUE(button->isEnabled()) << button->objectName().toStdString();
    Page()->memDiag->setPlainText(QStringLiteral("Endotélio normal"));
    EXPECT_TRUE(save->isEnabled());
    // Cleared so LastText is the save's own message.
    FDialogs->Clear();
    save->click();
    EXPECT_EQ(FDialogs->LastText(), QStringLiteral("Exame Salvo com Sucesso!"));
    EXPECT_FALSE(save->isEnabled());
    const QStringList revised = Stored(id);
    // Fields 0 and 1 of the row, here "Endotélio normal|Paciente colaborou", are the diagnosis and
    // observation; field 2 onwards holds the date and time, which must equal the operator's save.
    EXPECT_EQ(revised.first().section(QLatin1Char('|'), 0, 1), QStringLiteral("Endotélio normal|Paciente colaborou"));
    EXPECT_EQ(revised.first().section(QLatin1Char('|'), 2), saved.first().section(QLatin1Char('|'), 2))
        << "the examination's own date and time";
    // The date label shows the examination's date and time joined by " - ".
    EXPECT_EQ(Text("lblDate"), FWindow->Session().Exam().Data + QStringLiteral(" - ") + FWindow->Session().Exam().Hora);

    FModule->User = bruno;
    Review(id);
    // For bruno the save command is not even shown, and both texts are read-only.
    EXPECT_FALSE(Find<QToolButton>("spb_Save_Exame")->isVisibleTo(FWindow));
    EXPECT_TRUE(Page()->memDiag->isReadOnly());
    EXPECT_TRUE(Page()->memOBS->isReadOnly());
    EXPECT_EQ(Page()->memDiag->toPlainText(), QStringLiteral("Endotélio normal"));
}
