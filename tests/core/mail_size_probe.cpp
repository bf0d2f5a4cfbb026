// Prints what the window works out for a mail message, for
// mail_size_test.py to compare with a message built by Python's email
// package: reads "BYTES NAME" lines, answers each with the attachment's
// bytes, and last the whole message's.

#include <iostream>
#include <string>
#include <vector>

#include "core/windows/several/mail_size.h"

int main() {
    std::vector<pixcinch::Attachment> all;
    std::string line;
    while (std::getline(std::cin, line)) {
        const std::size_t space = line.find(' ');
        if (space == std::string::npos)
            continue;
        const pixcinch::Attachment attachment{line.substr(space + 1),
                                              std::stoll(line.substr(0, space))};
        all.push_back(attachment);
        std::cout << pixcinch::AttachmentBytes(attachment.name, attachment.bytes) << "\n";
    }
    std::cout << pixcinch::MessageBytes(all) << std::endl;
    return 0;
}
