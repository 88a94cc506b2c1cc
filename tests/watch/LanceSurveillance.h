#pragma once
// The watch of a test started as its host starts it (the server list written in the test's folder, the switches
// read, the rows made in that folder), and served as its host's thread serves it.
#include "watch/Surveillance.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

inline void LanceSurveillance(std::unique_ptr<TSurveillance> &surveillance, TObservateurSurveillance &observateur,
                              const std::string &dossier, const std::vector<std::string> &serveurs,
                              std::vector<std::string> arguments)
{
    std::string xml = "<?xml version=\"1.0\"?>\r\n<Servers>\r\n";
    for (const std::string &s : serveurs)
        xml += "  <Server Name=\"" + s + "\" />\r\n";
    std::ofstream(dossier + "\\Domaines.xml", std::ios::binary) << xml << "</Servers>\r\n";
    surveillance = std::make_unique<TSurveillance>(observateur);
    EXPECT_EQ(surveillance->Cree(), 0u);
    arguments.push_back(dossier + "\\Domaines.xml");
    surveillance->Prepare(arguments);
    surveillance->Demarre(dossier);
}

// Serves this thread's messages until the condition holds, at most delaiMs; the condition's last value. A quit request
// is dropped: the watch posts one to end a cycle's waits.
inline bool Pompe(const std::function<bool()> &condition, uint32_t delaiMs = 30000)
{
    const DWORD debut = ::GetTickCount();
    for (;;) {
        MSG msg{};
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            if (msg.message != WM_QUIT)
                ::DispatchMessageA(&msg);
        if (condition())
            return true;
        if (::GetTickCount() - debut > delaiMs)
            return condition();
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}
