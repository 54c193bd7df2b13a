// Hands the main window the openers of the record windows it has commands for.
#pragma once

class TDataModule1;
class TfrmMain;

// "Pacien&te"/"Pacientes" open the patient register, "&Médico"/"Médicos" the doctor register, "Novo Exame" (and
// the register's "Novo Exame") the new-examination launcher, and "&Rever Exame" and the hidden "&Exame" the
// examination browser, each as a maximised child window over the given data module.
void InstallRecordOpeners(TfrmMain& mainWindow, TDataModule1& dataModule);

// "S&istema" opens the configuration dialog (or brings the open one forward), "&Calibração" the calibration
// window, both as child windows, and "&Sobre" the About box as a modal dialog.
void InstallSystemOpeners(TfrmMain& mainWindow, TDataModule1& dataModule);
