# The distributor's availability query for the tests: GET /dispo/CODE answers
# from the table below, anything else 404. Each path asked is appended to the
# file named by the first argument; the port bound is printed on the first line.
import http.server
import sys
import urllib.parse

REPLIES = {
    "A": "A\t12\t3",
    "B": "B\t7",
    "C D": "C D\t1,5\t2.25\r\n",
    "ECO": "ECO\t4\t5\tresto ignorato",
}


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        with open(sys.argv[1], "a", encoding="utf-8") as log:
            log.write(self.path + "\n")
        code = urllib.parse.unquote(self.path.removeprefix("/dispo/"))
        reply = REPLIES.get(code) if self.path.startswith("/dispo/") else None
        if reply is None:
            self.send_error(404)
            return
        body = reply.encode("cp1252")
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
