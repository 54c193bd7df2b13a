/*
 * Asks the administrator for the instrument's serial port and the two camera channels, or for
 * demonstration mode, in a modal window that closes on OK only once FirstStart::Refusal finds
 * nothing wrong with the answer. The window sits behind the IInstrumentPrompt interface:
 * InstrumentPrompt returns the prompt installed in a function-local static, which starts as the
 * window prompt and can be swapped with InstallInstrumentPrompt. Ask builds the window from the
 * current choice, runs it and returns the edited choice, or nothing when it is left for later.
 */
#include "InstrumentPrompt.h"

#include "WindowLook.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSerialPortInfo>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// The window: the instrument's port and the cameras, or demonstration mode. It keeps the answer open until
// it can be written, saying why not.
class TfrmInstrument : public QDialog {
public:
    TfrmInstrument(const TInstrumentChoice& current, const QString& message)
    {
        setObjectName(QStringLiteral("frmInstrument"));
        setWindowTitle(QStringLiteral("Instrumento e câmeras"));
        ApplyWindowLook(this);
        auto* layout = new QVBoxLayout(this);
        auto* why = new QLabel(message, this);
        why->setObjectName(QStringLiteral("lblInstrumentMessage"));
        why->setWordWrap(true);
        // The message label only takes room when there is a reason to show.
        why->setVisible(!message.isEmpty());
        layout->addWidget(why);

        FDevice = new QRadioButton(QStringLiteral("Microscópio ligado a este computador"), this);
        FDevice->setObjectName(QStringLiteral("rbtDevice"));
        layout->addWidget(FDevice);
        auto* form = new QFormLayout;
        FPort = new QComboBox(this);
        FPort->setObjectName(QStringLiteral("cbxPort"));
        // The port can be typed as well as picked; NoInsert keeps typed text out of the list.
        FPort->setEditable(true);
        FPort->setInsertPolicy(QComboBox::NoInsert);
        for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
            const QString about = info.description().isEmpty() ? info.manufacturer() : info.description();
            // Each entry shows the device path and, where known, its description or else its
            // manufacturer, while its item data holds the bare path: an entry shown as
            // "/dev/ttyUSB0 (USB Serial)" carries "/dev/ttyUSB0".
            FPort->addItem(about.isEmpty() ? info.systemLocation()
                                           : QStringLiteral("%1 (%2)").arg(info.systemLocation(), about),
                           info.systemLocation());
        }
        // The stored port is put in as edit text, so it shows even when the system does not list
        // it now.
        FPort->setEditText(current.port);
        FPort->lineEdit()->setPlaceholderText(QStringLiteral("/dev/ttyUSB0"));
        form->addRow(QStringLiteral("Porta serial do instrumento:"), FPort);
        FMainCamera = Channel("spnMainCam", current.mainCamera);
        FAuxCamera = Channel("spnAuxCam", current.auxCamera);
        form->addRow(QStringLiteral("Câmera Principal (nº do canal):"), FMainCamera);
        form->addRow(QStringLiteral("Câmera Secundária (nº do canal):"), FAuxCamera);
        QStringList found;
        // The camera devices found are only listed for the administrator; the channel boxes are
        // not limited to them.
        for (const int index : FirstStart::CameraDevices())
            found << QStringLiteral("/dev/video%1").arg(index);
        auto* cameras = new QLabel(found.isEmpty() ? QStringLiteral("Nenhuma câmera encontrada neste computador.")
                                                   : QStringLiteral("Câmeras encontradas: %1").arg(found.join(", ")),
                                   this);
        cameras->setObjectName(QStringLiteral("lblCameraDevices"));
        form->addRow(QString(), cameras);
        layout->addLayout(form);

        FDemonstration = new QRadioButton(
            QStringLiteral("Modo de demonstração: instrumento simulado e imagens sintéticas, sem equipamento"), this);
        FDemonstration->setObjectName(QStringLiteral("rbtDemonstration"));
        layout->addWidget(FDemonstration);
        auto* group = new QButtonGroup(this);
        group->addButton(FDevice);
        group->addButton(FDemonstration);
        (current.demonstration ? FDemonstration : FDevice)->setChecked(true);
        // The port and camera fields can be edited only while the device option is checked.
        const auto follow = [this] {
            for (QWidget* field : {static_cast<QWidget*>(FPort), static_cast<QWidget*>(FMainCamera),
                                   static_cast<QWidget*>(FAuxCamera)})
                field->setEnabled(FDevice->isChecked());
        };
        connect(FDevice, &QRadioButton::toggled, this, follow);
        // Run once by hand because toggled is only emitted on a change, not for the initial check.
        follow();

        // Holds the reason an answer was refused, in red, and stays hidden until there is one.
        FRefusal = new QLabel(this);
        FRefusal->setObjectName(QStringLiteral("lblRefusal"));
        FRefusal->setWordWrap(true);
        FRefusal->setStyleSheet(QStringLiteral("color: #b00020;"));
        FRefusal->hide();
        layout->addWidget(FRefusal);

        auto* buttons = new QDialogButtonBox(this);
        buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("btnOK"));
        buttons->addButton(QStringLiteral("Agora não"), QDialogButtonBox::RejectRole)
            ->setObjectName(QStringLiteral("btnLater"));
        // OK goes through Accept rather than straight to accept, so a refused answer keeps the
        // window open.
        connect(buttons, &QDialogButtonBox::accepted, this, [this] { Accept(); });
        // Rejecting, by the button or by closing the window, makes Ask return no value.
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        layout->addWidget(buttons);
        setMinimumWidth(520);
    }

    TInstrumentChoice Choice() const
    {
        TInstrumentChoice choice;
        choice.demonstration = FDemonstration->isChecked();
        // A port picked from the list is its device path; a typed one is taken as typed.
        const int index = FPort->findText(FPort->currentText());
        // The typed text is looked up among the entries' shown texts: typing "/dev/ttyUSB0 (USB
        // Serial)" yields "/dev/ttyUSB0", while a text matching no entry is kept as typed; both
        // are trimmed.
        choice.port = (index >= 0 ? FPort->itemData(index).toString() : FPort->currentText()).trimmed();
        choice.mainCamera = FMainCamera->value();
        choice.auxCamera = FAuxCamera->value();
        return choice;
    }

private:
    // The box is limited to 0 through FirstStart::kMaxCameraIndex, so a stored value outside that
    // range is clamped when it is set.
    QSpinBox* Channel(const char* name, int value)
    {
        auto* box = new QSpinBox(this);
        box->setObjectName(QString::fromLatin1(name));
        box->setRange(0, FirstStart::kMaxCameraIndex);
        box->setValue(value);
        return box;
    }

    void Accept()
    {
        // The whole choice is checked, demonstration flag included; the refusal line is shown or
        // hidden to match the result.
        const QString refusal = FirstStart::Refusal(Choice());
        FRefusal->setText(refusal);
        FRefusal->setVisible(!refusal.isEmpty());
        if (refusal.isEmpty())
            accept();
    }

    QRadioButton* FDevice = nullptr;
    QRadioButton* FDemonstration = nullptr;
    QComboBox* FPort = nullptr;
    QSpinBox* FMainCamera = nullptr;
    QSpinBox* FAuxCamera = nullptr;
    QLabel* FRefusal = nullptr;
};

class TWindowInstrumentPrompt : public IInstrumentPrompt {
public:
    // The window runs modally on the stack and is gone once the answer has been read from it.
    std::optional<TInstrumentChoice> Ask(const TInstrumentChoice& current, const QString& message) override
    {
        TfrmInstrument window(current, message);
        if (window.exec() != QDialog::Accepted)
            return std::nullopt;
        return window.Choice();
    }
};

std::unique_ptr<IInstrumentPrompt>& Installed()
{
    // Created on first use, and lives until the program ends unless replaced.
    static std::unique_ptr<IInstrumentPrompt> prompt = std::make_unique<TWindowInstrumentPrompt>();
    return prompt;
}

} // namespace

IInstrumentPrompt& InstrumentPrompt() { return *Installed(); }

std::unique_ptr<IInstrumentPrompt> WindowInstrumentPrompt() { return std::make_unique<TWindowInstrumentPrompt>(); }

// The caller receives ownership of the prompt that was installed, so it can put it back later; the
// window prompt from WindowInstrumentPrompt is an independent new instance.
std::unique_ptr<IInstrumentPrompt> InstallInstrumentPrompt(std::unique_ptr<IInstrumentPrompt> prompt)
{
    std::swap(Installed(), prompt);
    return prompt;
}
