@echo off
"%~dp0plexar.exe" /x50 /y30 /m2 /n1
if errorlevel 1 pause
