// The option dialogs of the PIC12C5xx parts (configuration word by radio
// groups, the ID, and whether Program keeps the chip's calibration word at a
// buffer address), of the PIC16C7xx parts and of the PIC17C4x parts (one
// configuration word by drop-down lists). Each loads from the device buffer
// when it is made and stores on OK; Cancel stores nothing.
#pragma once

#include <QDialog>
#include <cstdint>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;

namespace fennick {

class IdHexTextPair;

class Pic12C5xxDialog : public QDialog {
public:
    // subAlgo: the PIC12C5xx row (0-14); subAlgo1 1 for the flash parts.
    Pic12C5xxDialog(int subAlgo, int subAlgo1, QWidget* parent = nullptr);

    // The groups in the order FOSC, WDTE, CP, MCLR, PORLS, IOFSCS, MCPU.
    enum Group { Fosc, Wdte, Cp, Mclr, Porls, Iofscs, Mcpu, kGroups };
    QGroupBox* Box(Group g) const { return boxes_[g]; }
    QButtonGroup* Choice(Group g) const { return choices_[g]; }
    IdHexTextPair* Id() const { return id_; }
    QCheckBox* CalWord() const { return cal_; }
    QLineEdit* BufferAddr() const { return addr_; }
    void Store();

private:
    int subAlgo_;
    std::uint32_t cfgAddr_, idAddr_;
    QGroupBox* boxes_[kGroups]{};
    QButtonGroup* choices_[kGroups]{};
    IdHexTextPair* id_;
    QCheckBox* cal_;
    QLabel* addrLabel_;
    QLineEdit* addr_;
};

class Pic16C7xxDialog : public QDialog {
public:
    explicit Pic16C7xxDialog(QWidget* parent = nullptr);
    enum List { Fosc, Wdten, Pwrten, Mclren, Boren, Borv, Cp, kLists };
    QComboBox* Combo(List l) const { return lists_[l]; }
    IdHexTextPair* Id() const { return id_; }
    void Store();

private:
    QComboBox* lists_[kLists]{};
    IdHexTextPair* id_;
};

class Pic17C4xDialog : public QDialog {
public:
    explicit Pic17C4xDialog(int subAlgo, QWidget* parent = nullptr);
    enum List { Fosc, Wdtps, Boden, Pm, kLists };
    QComboBox* Combo(List l) const { return lists_[l]; }
    QLabel* BodenLabel() const { return bodenLabel_; }
    void Store();

private:
    int subAlgo_;
    QComboBox* lists_[kLists]{};
    QLabel* bodenLabel_;
};

// The configuration word of the PIC17C4x parts: device word FE00h, buffer
// word 7E00h of the buffer page 10000h.
inline constexpr std::uint32_t kPic17CfgByte = 0x1FC00;

}  // namespace fennick
