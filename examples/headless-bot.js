// A headless bot for velt-host with the chatlink plug-in:
//
//   velt-host lib/libchatlink.so examples/headless-bot.js
//
// Connect to your hub by editing the address, port and nick below.

function answer(nick, message) {
  if (message == "!ping") {
    nmdc_say(nick + ": pong");
  }
}

_onPublic.push(answer);
nmdc_connect("127.0.0.1", 411, "velt-bot", "", 0);
