"""Local stand-in of the Grabwire sharing service: HTTP upload form, service queries and FTP."""
