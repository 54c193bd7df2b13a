// Hands the main window the openers of the record windows it has commands for.
#pragma once

class TDataModule1;
class TfrmMain;

// "Pacien&te"/"Pacientes" open the patient register, "&Médico"/"Médicos" the doctor register, "Novo Exame" (and
// the register's "Novo Exame") the new-examination launcher, and "&Rever Exame" and the hidden "&Exame" the
// examination browser, each as a maximised child window over the given data module.
// Also offers, once start-up has connected, the oldest examination kept when the program was last ended by the
// system ("Recuperar exame não salvo?"); "Sim" reopens it in a new examination window, "Não" keeps it.
void InstallRecordOpeners(TfrmMain& mainWindow, TDataModule1& dataModule);

// The offer above, on its own: the question naming the patient, and on "Sim" the examination window with the
// kept frames. Nothing is asked when none is kept.
void OfferRecoveredExamination(TfrmMain& mainWindow, TDataModule1& dataModule);

// "S&istema" opens the configuration dialog (or brings the open one forward), "&Calibração" the calibration
// window, "&Auditoria" the audit window (to a role that may administer; others are told why), all as child
// windows, and "&Sobre" the About box as a modal dialog.
void InstallSystemOpeners(TfrmMain& mainWindow, TDataModule1& dataModule);
