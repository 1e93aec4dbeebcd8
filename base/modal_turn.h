// The program's modal dialogs and message boxes come one at a time. Their
// modal loops go on dispatching what is posted to the main window, so a
// command that opens one, or puts another text on screen, holds a turn for
// its whole run and does nothing while another holds one.
#pragma once

class ModalTurn {
public:
    ModalTurn();
    ~ModalTurn();
    ModalTurn(const ModalTurn&) = delete;
    ModalTurn& operator=(const ModalTurn&) = delete;
    // False while another turn is under way: the command is then refused.
    bool granted() const { return granted_; }

private:
    bool granted_;
};
