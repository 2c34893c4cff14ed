#pragma once
// The game-list reporting kit's four reply callbacks: each writes the hosting
// server's "\key\value" text for one kind of query. Main thread only (the kit
// calls them inside Server::update).

#include <string>

class Server;

class GameSpy {
public:
    // Each does nothing without a Server. Otherwise it writes its text into
    // outbuf, cut to maxlen - 1 characters, with a NUL in the last byte, and
    // logs "GameSpy::<name> - " and the buffer to the net log when one is
    // installed. userdata is the Server the kit was started with.
    static void basic_callback(char* outbuf, int maxlen, void* userdata);
    static void info_callback(char* outbuf, int maxlen, void* userdata);
    static void rules_callback(char* outbuf, int maxlen, void* userdata);
    static void players_callback(char* outbuf, int maxlen, void* userdata);

private:
    // The texts of the four replies for server.
    static std::string basicText(const Server& server);
    static std::string infoText(const Server& server);
    static std::string rulesText(const Server& server);
    static std::string playersText(const Server& server);
};
